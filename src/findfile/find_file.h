#pragma once
// TFindFile walks the folders of its criteria and reports every entry that
// passes them. It runs on the thread that calls Execute and returns when the
// search is over; a window that wants to stay responsive runs it on a worker
// and passes OnFolderChange and OnFileMatch over to its own thread itself.
// The search stops early on Abort() or on the cancel token given to Execute.
#include "findfile/find_criteria.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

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

// What OnFileMatch reports. Times are local date-time values (days since 1899-12-30).
struct TFileDetails {
    std::string Location; // the folder, ending in the separator
    std::string Name;
    std::uint32_t Attributes = 0;
    std::uint64_t Size = 0;
    double CreatedTime = 0, ModifiedTime = 0, AccessedTime = 0; // CreatedTime 0: not kept by the system
};

class TFindFile {
public:
    using SearchEvent = std::function<void(TFindFile& sender)>;
    using FolderChangeEvent =
        std::function<void(TFindFile& sender, const std::string& folder, TFolderIgnore& ignore)>;
    using FileMatchEvent = std::function<void(TFindFile& sender, const TFileDetails& file)>;

    TFindFile();
    virtual ~TFindFile();
    TFindFile(const TFindFile&) = delete;
    TFindFile& operator=(const TFindFile&) = delete;

    TSearchCriteria Criteria;
    SearchEvent OnSearchBegin;
    SearchEvent OnSearchFinish;
    FolderChangeEvent OnFolderChange;
    FileMatchEvent OnFileMatch;
    // Searches, and returns once OnSearchFinish has run. A failure that stops the
    // search early is kept in LastError(). cancel, when given, is read at the same
    // points as Abort().
    void Execute(const std::atomic<bool>* cancel = nullptr);
    // Any thread may call it during a search.
    void Abort();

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
    bool stopping() const;
    struct PendingFolder;
    void searchFolder(const std::shared_ptr<platform::FolderReader>& dir, bool opened,
                      const std::string& folder);
    // Reports the folders whose reads are done, in order; all: waits for every one.
    void reportReady(bool all);
    void reportFolder(PendingFolder& folder);
    void finish();

    std::unique_ptr<TSearchCriteria> activeCriteria_;
    WorkPool* pool_ = nullptr; // reads contents during a search
    std::deque<std::shared_ptr<PendingFolder>> pending_;
    std::size_t pendingFiles_ = 0;
    const TTargetPath* activeTarget_ = nullptr;
    std::vector<FileMask> activeMasks_;
    std::uint32_t subfolderOffAttrs_ = 0;
    bool needsDetails_ = true; // the criteria test more than kinds and names
    std::atomic<bool> busy_{false}, aborted_{false};
    const std::atomic<bool>* cancel_ = nullptr;
    std::atomic<int> level_{0};
    std::string lastError_;
    std::vector<std::string> missingFolders_;
};

} // namespace findfile
