#pragma once
// Restoring a backup: every entry goes back below one root (normally the system
// drive's: "/" here, C:\ on Windows; an empty root stands for it), to
// the folder its stored name names; a name stored as raw bytes (no UTF-8 flag,
// no valid UTF-8) is restored as exactly those bytes. Nothing is ever written
// outside the root: unsafe names, symlinks along the way and a symlink in the
// file's place are refused. Folders are opened one at a time from the root
// without following links, and opened again the same way when the files are
// written (after every question), so a folder swapped meanwhile is refused,
// never written through. Files are streamed through a temporary name beside
// their target (CRC checked on the way), keep the entry's modification time,
// and are confirmed at their place (size and CRC) before they count as restored.
#include "platform/failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace rescue {

// What happened to one entry.
enum class EntryOutcome {
    Restored, // written and checked
    Skipped,  // left alone on purpose (see reason); `intact` says whether its contents are on disk
    Failed,   // could not be written (see reason)
};

struct EntryReport {
    int index = -1; // the entry's number in the backup
    std::string storedName;
    std::string target; // where it went or would have gone
    EntryOutcome outcome = EntryOutcome::Failed;
    std::string reason;     // for Skipped and Failed
    bool intact = false;    // the entry's contents are at target (restored, or found there already)
    bool unmounted = false; // skipped because the volume of its folder is not mounted
    // Its place cannot take it (a link or a file on the way or in its place, a folder
    // that cannot be made, a volume not mounted): another folder may.
    bool placeUnusable = false;
    // Restored under a new name ("name (2).ext") beside a different file that kept its place.
    bool renamed = false;
};

// A different file is where an entry would go.
enum class ConflictAnswer {
    Replace,  // the entry's contents take its place
    KeepBoth, // the entry goes to "name (2).ext" beside it
    Skip,     // the file stays, the entry is not restored
};

class RestoreObserver {
public:
    virtual ~RestoreObserver() = default;
    virtual bool cancelled() { return false; }
    virtual void tick() {}
    // An entry starts (1-based number of count).
    virtual void entryStarted(const std::string& storedName, int number, int count) {
        (void)storedName, (void)number, (void)count;
    }
    // Only asked when the restore is not unattended.
    virtual ConflictAnswer conflict(const std::string& target) {
        (void)target;
        return ConflictAnswer::Skip;
    }
};

struct RestoreResult {
    bool opened = false;       // the backup could be read
    platform::Failure failure; // why not (a zip::ErrorCode, and the backup as its path)
    bool cancelled = false;
    std::vector<EntryReport> entries; // in archive order (entries not reached after a cancel are absent)
    int entryCount = 0;               // entries in the backup

    int count(EntryOutcome outcome) const;
    // Every entry's contents are on disk: only then may the backup go.
    bool complete() const;
    // Some entry waits for a volume that is not mounted.
    bool anyUnmounted() const;
};

// Restores the backup below root (empty: the system drive's). Unattended: a conflict
// is skipped and reported.
RestoreResult restoreBackup(const std::string& archive, const std::string& root, RestoreObserver& observer,
                            bool unattended);
// Restores only the entries numbered in `only` (e.g. those whose place could not
// be used, below a folder the person chose); entries holds their reports alone.
RestoreResult restoreEntries(const std::string& archive, const std::string& root,
                             const std::vector<int>& only, RestoreObserver& observer, bool unattended);
// Puts the reports of a later run over those of the same entries.
void mergeReports(RestoreResult& into, const RestoreResult& later);

// The relative path an entry name stands for, "" when it would leave its root
// (a ".." part, an absolute name, a drive, an empty or NUL-holding name).
std::string safeRelativeName(const std::string& storedName);

} // namespace rescue
