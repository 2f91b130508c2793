#pragma once
// Writes a zip archive of whole files, or adds them to a copy of an existing one,
// and puts it in place only when complete; it proves afterwards which files it
// holds: each entry is read back (data checked against its CRC) and its name, size
// and CRC compared with the file on disk. Only files proven this way may be deleted
// by the caller. A name that is no UTF-8 is stored as its bytes, without the flag.
#include "platform/failure.h"
#include "platform/file_info.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rescue {

// How the finished archive takes its place.
enum class TargetMode {
    Rescue,  // a new name: "name.rsc", else "name (2).rsc", "name (3).rsc" ... never replacing a file
    NewOnly, // exactly the target; fails when a file of that name exists
    Replace, // exactly the target; an existing file is replaced whole (the user agreed)
    Update,  // exactly the target; an existing archive keeps its other entries and gets the files
             // added (an entry of the same name only by a newer file); none yet: a new one
};

// Asked between files; a window lets its events run from tick().
class ArchiveObserver {
public:
    virtual ~ArchiveObserver() = default;
    virtual bool cancelled() { return false; }
    virtual void tick() {}
    // Position within the files being stored, for a progress bar.
    virtual void progress(int done, int total) { (void)done, (void)total; }
};

// The identity of a file at one moment: a file is "still the same" when all of it matches.
struct FileIdentity {
    std::uint64_t size = 0;
    platform::FileTime lastWrite{};
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The identity of a regular file (a symlink is never followed); nullopt for anything else.
std::optional<FileIdentity> identityOf(const std::string& path);

// One file handed to the archive.
struct ArchivedFile {
    std::string path;       // on disk
    std::string storedName; // the entry's name
    bool held = false;      // the finished archive holds exactly this file's current contents
    std::string reason;     // why not, when not held
};

struct NewArchiveResult {
    bool ok = false;                 // an archive was written and took its place
    std::string archivePath;         // where it is (with a suffix in Rescue mode)
    platform::Failure failure;       // why not, when !ok (a zip::ErrorCode where the component failed)
    bool cancelled = false;          // the observer stopped the run; no archive is left
    std::vector<ArchivedFile> files; // in the order given
    std::size_t heldCount() const;
};

// Stores files (with their folder names, without the root) in an archive at
// target. Nothing is deleted here. On failure no temporary file remains and an
// existing archive is as it was.
NewArchiveResult writeNewArchive(const std::vector<std::string>& files, const std::string& target,
                                 TargetMode mode, ArchiveObserver* observer = nullptr);

// The stored name of a path: the path without its root (no leading separator).
std::string storedNameOf(const std::string& path);

} // namespace rescue
