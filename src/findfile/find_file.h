#pragma once
// TFindFile walks the folders of its criteria and reports every entry that
// passes them. It runs on the calling thread, or (Threaded) on a worker thread of
// its own; either way OnSearchBegin and OnSearchFinish come on the thread that
// called Execute, while OnFolderChange and OnFileMatch come on the thread that
// walks, so a threaded owner must pass them over to its own thread itself.
// Destroying a busy engine aborts the search and waits for its worker.
#include "findfile/find_criteria.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace platform {
class FolderReader;
}

namespace findfile {

class WorkPool;

// The answer to OnFolderChange.
enum class TFolderIgnore {
    fiNone,              // skip nothing
    fiJustThis,          // skip this folder's entries, still enter its sub-folders
    fiJustSubfolders,    // report this folder's entries, do not enter its sub-folders
    fiThisAndSubfolders, // skip both
};

// Kept for callers that set it; the standard thread cannot change its priority portably.
enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// What OnFileMatch reports. Times are local date-time values (days since 1899-12-30).
struct TFileDetails {
    std::string Location; // the folder, ending in the separator
    std::string Name;
    std::uint32_t Attributes = 0;
    std::uint64_t Size = 0;
    double CreatedTime = 0, ModifiedTime = 0, AccessedTime = 0;
};

class TFindFile {
public:
    using SearchEvent = std::function<void(TFindFile& sender)>;
    using FolderChangeEvent =
        std::function<void(TFindFile& sender, const std::string& folder, TFolderIgnore& ignore)>;
    using FileMatchEvent = std::function<void(TFindFile& sender, const TFileDetails& file)>;
    // Runs a callable later on the thread that called Execute (a window's event queue).
    using PostToOwner = std::function<void(std::function<void()>)>;

    TFindFile();
    virtual ~TFindFile();
    TFindFile(const TFindFile&) = delete;
    TFindFile& operator=(const TFindFile&) = delete;

    TSearchCriteria Criteria;
    bool Threaded = false;
    TThreadPriority ThreadPriority = TThreadPriority::tpNormal;
    SearchEvent OnSearchBegin;
    SearchEvent OnSearchFinish;
    FolderChangeEvent OnFolderChange;
    FileMatchEvent OnFileMatch;
    // Threaded mode: how the worker's end notice reaches the owner's thread.
    // Without it the owner calls WaitFor() to finish the search.
    PostToOwner PostFinish;

    void Execute();
    void Abort();
    // Threaded mode: waits for the worker and finishes the search on this thread.
    void WaitFor();

    bool Busy() const { return busy_; }
    bool Aborted() const { return aborted_; }
    int CurrentLevel() const { return level_; }
    // What stopped the last search early, if anything did ("" otherwise).
    const std::string& LastError() const { return lastError_; }
    // Folders of the last search's Location that did not exist (they are not searched).
    const std::vector<std::string>& MissingFolders() const { return missingFolders_; }

protected:
    virtual void DoSearchBegin();
    virtual void DoSearchFinish();
    virtual TFolderIgnore DoFolderChange(const std::string& folder);
    virtual void DoFileMatch(const TFileDetails& file);
    // Every test but the content's, which the engine then runs on all cores.
    virtual bool IsAcceptable(const std::string& folder, const std::string& name,
                              const platform::FileDetails& d);

private:
    void runSearch();
    void runGuarded();
    struct PendingFolder;
    void searchFolder(const std::shared_ptr<platform::FolderReader>& dir, bool opened,
                      const std::string& folder);
    // Reports the folders whose reads are done, in order; all: waits for every one.
    void reportReady(bool all);
    void reportFolder(PendingFolder& folder);
    void finish();
    void finishThreaded();

    std::unique_ptr<TSearchCriteria> activeCriteria_;
    WorkPool* pool_ = nullptr; // reads contents during a search
    std::deque<std::shared_ptr<PendingFolder>> pending_;
    std::size_t pendingFiles_ = 0;
    const TTargetPath* activeTarget_ = nullptr;
    std::vector<FileMask> activeMasks_;
    std::uint32_t subfolderOffAttrs_ = 0;
    bool needsDetails_ = true; // the criteria test more than kinds and names
    std::atomic<bool> busy_{false}, aborted_{false};
    std::atomic<int> level_{0};
    bool destroying_ = false;
    std::string lastError_;
    std::vector<std::string> missingFolders_;
    std::thread worker_;
    std::shared_ptr<int> life_ = std::make_shared<int>(0); // posted end notices check it is still alive
};

} // namespace findfile
