/*
 * Manages the Rescue folder of backup archives. It creates the folder, names new backups by date
 * and time, lists and sizes the backups, checks a size limit and free space, and deletes backups
 * older than a number of days. Backups are the regular files in that folder that carry the backup
 * extension, matched without regard to case. The listing is ordered oldest first, and expiry works
 * from that list.
 */
#include "rescue/rescue_folder.h"

#include "platform/file_ops.h"
#include "platform/locale_format.h"
#include "platform/paths.h"
#include "platform/time_convert.h"
#include "shell/data_folders.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace rescue {

platform::Result<fs::path> rescueFolder() {
    fs::path folder = shell::dataFolder(shell::DataFolder::Rescue);
    if (folder.empty())
        return platform::Failure::of(std::errc::no_such_file_or_directory,
                                     "There is no data folder to hold the Rescue folder.");
    std::error_code error;
    // The folder is created if missing and its permissions are set to owner-only, replacing any
    // others; an error from either step fails the call.
    fs::create_directories(folder, error);
    if (!error) fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, error);
    if (error)
        return platform::Failure(error, "Cannot prepare the Rescue folder " + platform::utf8Of(folder) +
                                            ": " + error.message() + ".");
    return folder;
}

std::string backupBaseName(platform::FileTime when) {
    std::string name = platform::formatDate(when, platform::DateStyle::Short) + " (" +
                       platform::formatTime(when, platform::DateStyle::Long) + ")";
    // Slashes, colons and backslashes from the locale's date and time formats become hyphens, so
    // the text can serve as a file name.
    for (char& c : name)
        if (c == '/' || c == ':' || c == '\\') c = '-';
    return name + kBackupExtension;
}

namespace {

bool hasBackupExtension(const std::string& name) {
    const std::string ext = kBackupExtension;
    // A name no longer than the extension itself, such as the bare extension, is not a backup.
    if (name.size() <= ext.size()) return false;
    return std::equal(ext.begin(), ext.end(), name.end() - static_cast<long>(ext.size()),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

} // namespace

std::vector<Backup> listBackups(const fs::path& folder) {
    std::vector<Backup> out;
    auto entries = platform::listDirectory(folder);
    if (!entries) return out;
    for (auto& e : *entries) {
        if (e.details.kind != platform::FileKind::Regular || !hasBackupExtension(e.name)) continue;
        out.push_back({e.name, folder / platform::pathFromUtf8(e.name), e.details.size, e.details.lastWrite});
    }
    // Oldest first; equal write times fall back to name order, so the order is the same on every
    // listing.
    std::sort(out.begin(), out.end(), [](const Backup& a, const Backup& b) {
        return a.lastWrite != b.lastWrite ? a.lastWrite < b.lastWrite : a.name < b.name;
    });
    return out;
}

// Counts every regular file in the folder, not only backups; a folder that cannot be listed counts
// as 0.
std::uint64_t backupsSize(const fs::path& folder) {
    std::uint64_t total = 0;
    auto entries = platform::listDirectory(folder);
    if (!entries) return 0;
    for (const auto& e : *entries)
        if (e.details.kind == platform::FileKind::Regular) total += e.details.size;
    return total;
}

SpaceCheck CheckRescueDiskSpace(const fs::path& folder, int maxDiskMB, std::uint64_t incoming) {
    SpaceCheck check;
    check.used = backupsSize(folder);
    // The limit is in decimal megabytes: 500 gives 500000000 bytes. A negative value gives a limit
    // of 0, so the check is always over it.
    check.limit = static_cast<std::uint64_t>(std::max(maxDiskMB, 0)) * 1000000ULL;
    check.incoming = incoming;
    // Reaching the limit exactly already counts as over.
    check.overLimit = check.used + incoming >= check.limit;
    std::error_code error;
    fs::space_info space = fs::space(folder, error);
    // An unknown free space is no reason to refuse; the write itself reports a full disk.
    check.freeBytes = error ? UINT64_MAX : space.available;
    check.diskShort = incoming > check.freeBytes;
    return check;
}

std::vector<ExpiryOutcome> expireBackups(const fs::path& folder, int days, platform::FileTime now) {
    std::vector<ExpiryOutcome> out;
    platform::LocalTime today = platform::toLocalTime(now);
    today.hour = today.minute = today.second = today.millisecond = 0;
    auto midnight = platform::fromLocalTime(today);
    // Without a valid local midnight, nothing is expired.
    if (!midnight) return out;
    // Age is counted back from today's local midnight, not from now. With days 0, backups written
    // today are kept and all earlier ones expire. With days 1, one written at 23:00 two days ago
    // is 25 hours old and expires, while one written yesterday at 10:00 is 14 hours old and stays.
    const auto age = std::chrono::hours(24) * std::max(days, 0);
    for (const Backup& backup : listBackups(folder)) {
        if (*midnight - backup.lastWrite < age) continue;
        ExpiryOutcome outcome{backup.path, false, {}};
        std::error_code error;
        // Re-checked at the moment of removal: only a plain file is ever removed here.
        auto details = platform::fileDetails(backup.path);
        if (!details || details->kind != platform::FileKind::Regular)
            outcome.reason = "it is no longer a plain file";
        else if (fs::remove(backup.path, error))
            outcome.deleted = true;
        else
            outcome.reason = error.message();
        // Every expired backup gets an outcome, either deleted or with its reason.
        out.push_back(std::move(outcome));
    }
    return out;
}

} // namespace rescue
