#include "disposal/empty_folders.h"

#include "platform/file_info.h"
#include "platform/file_ops.h"
#include "platform/paths.h"

#include <filesystem>

namespace disposal {

namespace {

// Walks below folder (never following links, never leaving its device); collects
// blockers and, when wanted, the subfolders deepest first.
bool walkEmpty(const std::string& folder, std::uint64_t device, std::size_t maxBlockers,
               std::vector<std::string>& blockers, std::vector<std::string>* subfolders) {
    std::vector<platform::DirEntry> entries;
    std::error_code error;
    if (!platform::listDirectory(folder, entries, error)) {
        blockers.push_back(folder + " (cannot be read: " + error.message() + ")");
        return false;
    }
    bool empty = true;
    for (const auto& e : entries) {
        std::string path = platform::joinPath(folder, e.name);
        if (e.details.kind == platform::FileKind::Directory && e.details.device == device) {
            if (!walkEmpty(path, device, maxBlockers, blockers, subfolders)) empty = false;
            if (subfolders) subfolders->push_back(path);
        } else {
            empty = false;
            if (blockers.size() < maxBlockers) blockers.push_back(path);
        }
        if (!empty && blockers.size() >= maxBlockers) return false;
    }
    return empty;
}

} // namespace

Emptiness testEmptyFolder(const std::string& folder, std::size_t maxBlockers) {
    Emptiness result;
    std::error_code error;
    std::string path = platform::withoutTrailingSeparator(folder);
    auto details = platform::fileDetails(path, error);
    if (!details || details->kind != platform::FileKind::Directory) return result;
    result.isFolder = true;
    result.empty =
        walkEmpty(path, details->device, std::max<std::size_t>(maxBlockers, 1), result.blockers, nullptr);
    if (maxBlockers == 0) result.blockers.clear();
    return result;
}

std::vector<std::string> emptyFoldersOf(const std::vector<std::string>& foldersList) {
    std::vector<std::string> out;
    for (const auto& f : foldersList)
        if (testEmptyFolder(f, 1).empty) out.push_back(f);
    return out;
}

FolderDeletion deleteEmptyFolder(const std::string& folder, bool toRecycleBin) {
    FolderDeletion result{folder, false, {}};
    std::string path = platform::withoutTrailingSeparator(folder);
    std::error_code error;
    auto details = platform::fileDetails(path, error);
    if (!details || details->kind != platform::FileKind::Directory) {
        result.reason = "it is no longer a folder";
        return result;
    }
    std::vector<std::string> blockers, subfolders;
    if (!walkEmpty(path, details->device, 1, blockers, &subfolders)) {
        result.reason =
            "it is no longer empty" + (blockers.empty() ? std::string() : ": " + blockers.front());
        return result;
    }
    if (toRecycleBin) {
        platform::FileOpFailure failure;
        result.deleted = platform::moveToTrash(path, failure);
        if (!result.deleted) result.reason = failure.reason;
        return result;
    }
    // Deepest first, and only folders: something that appeared meanwhile stops the removal.
    subfolders.push_back(path);
    for (const auto& sub : subfolders) {
        if (!std::filesystem::remove(sub, error)) {
            result.reason = sub + " could not be removed: " + error.message();
            return result;
        }
    }
    result.deleted = true;
    return result;
}

} // namespace disposal
