#pragma once
// Removing marked duplicates: to the Recycle Bin, for good, into a rescue
// backup or a zip archive first. A file is removed only when, just before, it is
// still the file that was scanned, reached from its scan's folder without a link
// or another mount, and its group keeps another real copy of it;
// when an archive is written first, only the files the finished archive holds
// are removed. Every file gets its own outcome; nothing is assumed from a
// command's overall success.
#include "platform/item_action.h"
#include "rescue/new_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace disposal {

enum class Action {
    Recycle,          // to the Recycle Bin (the desktop trash); never for good instead
    Permanent,        // deleted for good
    Rescue,           // into a new rescue backup, then deleted for good
    ZipThenRecycle,   // into a zip archive, then to the Recycle Bin
    ZipThenPermanent, // into a zip archive, then deleted for good
};

bool writesArchive(Action action);

// One file of a duplicate group as the result list knows it.
struct Member {
    std::string path;
    int group = 0;
    bool marked = false;
    std::uint64_t recordSize = 0; // the size the scan saw
    // What the scan recorded of the file. A list loaded from a file has none: the
    // file is then taken as it is when the command starts, if its size is still the
    // record's, and must stay exactly that until it goes.
    std::optional<platform::ItemIdentity> scanned;
    // An entry inside a zip archive: compared and shown, never removed or replaced,
    // and never the copy that stays for another.
    bool inArchive = false;
};

// Why an archive's entry is never acted on from the duplicate list.
inline constexpr const char* kInArchiveReason =
    "it is an entry inside a zip archive: open the archive in the Zip file Manager to change it";

struct DisposalRequest {
    Action action = Action::Recycle;
    // The marked files and every other member of their groups.
    std::vector<Member> members;
    // The scan compared contents; otherwise each file is compared with the copy that stays.
    bool contentsCompared = false;
    // The user agreed that groups marked whole lose every copy.
    bool allowLastCopy = false;
    // For the actions that write an archive (Update adds to an existing zip archive).
    std::string archiveTarget;
    rescue::TargetMode archiveMode = rescue::TargetMode::NewOnly;
};

enum class FileOutcome {
    Removed, // gone (in the trash, or for good)
    Skipped, // left in place on purpose (reason says why)
    Failed,  // removing it failed (reason says why); it may still be there
};

struct FileReport {
    std::string path;
    int group = 0;
    FileOutcome outcome = FileOutcome::Skipped;
    std::string reason;
};

struct DisposalResult {
    platform::Status status;       // fails when the archive could not be written: nothing was removed then
    bool cancelled = false;        // stopped by the observer; files not reached stay
    std::string archivePath;       // the archive written, when one was
    std::vector<FileReport> files; // one per marked file, in the order given

    std::vector<std::string> removedPaths() const;
    std::size_t count(FileOutcome outcome) const;
};

class DisposalObserver : public rescue::ArchiveObserver {
public:
    // A file is about to be removed (0-based index of count).
    virtual void removing(std::size_t index, std::size_t count, const std::string& path) {
        (void)index, (void)count, (void)path;
    }
};

// The member's record: the scan's, or (a loaded list) the file as it is now; a
// failure whose message is the reason, a clause, when it cannot be examined.
platform::Result<platform::ItemIdentity> memberItem(const Member& m);

// The groups in which every member is marked (losing every copy), ascending.
std::vector<int> wholeGroupsMarked(const std::vector<Member>& members);

DisposalResult dispose(const DisposalRequest& request, DisposalObserver& observer);

// True when both items are still the regular files recorded and hold the same
// bytes; each is opened through its checked folder chain, never by its path.
bool sameFileContents(const platform::ItemIdentity& a, const platform::ItemIdentity& b);

} // namespace disposal
