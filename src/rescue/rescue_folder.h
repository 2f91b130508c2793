#pragma once
// The Rescue folder and the backups in it: where a new backup goes and under
// which name, the list of backups, the space check and expiry. The folder
// listing is the only index; nothing here keeps state between calls.
#include "platform/failure.h"
#include "platform/file_info.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace rescue {

inline constexpr const char* kBackupExtension = ".rsc";

// The Rescue folder, created when missing and kept private to its owner (the
// backups hold copies of the user's files). A failure when there is no data root
// or the folder cannot be made private.
platform::Result<std::filesystem::path> rescueFolder();

// The name a backup made at `when` gets, without a " (2)" suffix: short date,
// " (", long time, ")", every "/" and ":" made "-", then ".rsc".
std::string backupBaseName(platform::FileTime when);

// One backup in the Rescue folder.
struct Backup {
    std::string name;             // file name, e.g. "12-14-2026 (7-35-00 AM).rsc"
    std::filesystem::path path;   // full path
    std::uint64_t size = 0;       // bytes
    platform::FileTime lastWrite; // when it was written
};

// Every regular "*.rsc" file of the folder, oldest first (by time, then by name).
std::vector<Backup> listBackups(const std::filesystem::path& folder);

// Bytes of every regular file in the folder (what the backups take).
std::uint64_t backupsSize(const std::filesystem::path& folder);

// What CheckRescueDiskSpace found.
struct SpaceCheck {
    std::uint64_t used = 0;      // bytes the folder's files take now
    std::uint64_t limit = 0;     // "Max disk space" in bytes (an MB is 1,000,000 bytes)
    std::uint64_t incoming = 0;  // bytes the new backup may take (its files' sizes)
    std::uint64_t freeBytes = 0; // free on the Rescue folder's disk
    bool overLimit = false;      // used + incoming reaches the limit
    bool diskShort = false;      // the disk cannot take the new backup
    bool full() const { return overLimit || diskShort; }
};

// The space check before a rescue: the allowance and the disk's free space,
// counting the new backup (incoming may be 0 for the plain "already full" question).
SpaceCheck CheckRescueDiskSpace(const std::filesystem::path& folder, int maxDiskMB, std::uint64_t incoming);

// One backup that expiry removed or could not remove.
struct ExpiryOutcome {
    std::filesystem::path path;
    bool deleted = false;
    std::string reason; // why not, when not deleted
};

// Deletes for good every backup of the folder written `days` or more days before
// today's midnight (local time). Reads the folder itself, "*.rsc" only.
std::vector<ExpiryOutcome> expireBackups(const std::filesystem::path& folder, int days,
                                         platform::FileTime now);

} // namespace rescue
