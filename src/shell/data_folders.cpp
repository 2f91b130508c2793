/*
 * dataFolder maps each enum value to a path below the data root's ORV10 folder and creates it on
 * every lookup. settingsFile and digestCacheFile add a file name and stay empty without a root.
 * emptyTempFolder turns the status of emptying Temp into a count.
 */
#include "shell/data_folders.h"

#include "platform/failure.h"
#include "platform/file_ops.h"
#include "platform/known_folders.h"

#include <vector>

namespace shell {
namespace fs = std::filesystem;

namespace {

// The suite's own folders hold records and copies of the user's files: the ones
// made here (root and below) are private to him (0700).
void ensurePrivateFolder(const fs::path& root, const fs::path& folder) {
    // Walks up from folder and collects each missing level, stopping at root or at the filesystem
    // root. After creating them, only those levels get owner-only permissions, so folders that
    // already existed keep theirs. For example, with root present and ORV10 and System missing,
    // both get 0700.
    std::vector<fs::path> made;
    std::error_code ec;
    for (fs::path p = folder; !fs::exists(fs::symlink_status(p, ec)); p = p.parent_path()) {
        made.push_back(p);
        if (p == root || p == p.parent_path()) break;
    }
    platform::ensureFolder(folder);
    for (const fs::path& p : made)
        fs::permissions(p, fs::perms::owner_all, fs::perm_options::replace, ec);
}

} // namespace

fs::path dataRoot() {
    return platform::knownFolder(platform::KnownFolder::DataRoot);
}

fs::path dataFolder(DataFolder folder) {
    fs::path root = dataRoot();
    if (root.empty()) return {};
    fs::path base = root / "ORV10";
    fs::path path;
    switch (folder) {
    case DataFolder::System:
        path = base / "System";
        break;
    case DataFolder::Duplicates:
        path = base / "System" / "Duplicates";
        break;
    case DataFolder::Rescue:
        path = base / "System" / "Rescue";
        break;
    case DataFolder::Archives:
        path = base / "Archives";
        break;
    case DataFolder::Temp:
        path = base / "Temp";
        break;
    case DataFolder::Default:
        path = base / "Default";
        break;
    }
    ensurePrivateFolder(root, path);
    return path;
}

fs::path settingsFile() {
    fs::path system = dataFolder(DataFolder::System);
    return system.empty() ? fs::path() : system / "ORV10.cfg";
}

fs::path digestCacheFile() {
    fs::path folder = dataFolder(DataFolder::Duplicates);
    return folder.empty() ? fs::path() : folder / "digests.bin";
}

int emptyTempFolder() {
    fs::path temp = dataFolder(DataFolder::Temp);
    if (temp.empty()) return 0;
    std::size_t left = 0;
    platform::Status emptied = platform::emptyFolder(temp.string(), &left);
    if (emptied) return 0;
    platform::debugLog("Emptying Temp", emptied.failure().path + " " + emptied.failure().message);
    // A failure that reports no entries left still returns 1, so a failed emptying is never
    // reported as 0.
    return left ? static_cast<int>(left) : 1;
}

} // namespace shell
