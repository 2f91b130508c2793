#include "disposal/empty_folders.h"

#include "platform/file_info.h"
#include "platform/folder_reader.h"
#include "platform/item_action.h"
#include "platform/paths.h"

#include <algorithm>
#include <memory>

namespace disposal {

namespace {

// Where a folder sits: its file system and its mount (a bind mount of the same
// file system differs only in the mount; 0 when the system does not tell).
struct Place {
    std::uint64_t device = 0;
    std::uint64_t mount = 0;
};

std::uint64_t mountOf(const std::string& folder, bool followLink = false) {
    platform::FileError error;
    auto root = platform::recordRoot(folder, followLink, error);
    return root ? root->mount : 0;
}

bool samePlace(const Place& a, const Place& b) {
    return a.device == b.device && (a.mount == 0 || b.mount == 0 || a.mount == b.mount);
}

// One walk below a folder. An entry that cannot be examined, a link, a file of any
// kind and a mounted folder each keep the folder from being empty.
struct EmptyWalk {
    Place top;
    std::size_t maxBlockers = 1;
    std::vector<std::string> blockers;
    std::vector<std::string>* subfolders = nullptr; // relative to the top, deepest first
    std::vector<std::string>* emptyOnes = nullptr;  // outermost empty folders below the top

    void block(std::string what) {
        if (blockers.size() < maxBlockers) blockers.push_back(std::move(what));
    }
    bool enough() const { return blockers.size() >= maxBlockers && !emptyOnes; }

    // True when the open folder dir (at path, relative below the top) is empty.
    bool walk(platform::FolderReader& dir, const std::string& path, const std::string& relative) {
        std::vector<platform::FolderItem> items;
        std::error_code error;
        if (!dir.readAll(items, error)) {
            block(path + " (cannot be read: " + error.message() + ")");
            return false;
        }
        bool empty = true;
        std::vector<std::string> emptyChildren;
        for (const auto& item : items) {
            std::string full = platform::joinPath(path, item.name);
            std::string rel = relative.empty() ? item.name : relative + "/" + item.name;
            error.clear();
            auto details = dir.details(item.name, error, false);
            if (!details) {
                if (error == std::errc::no_such_file_or_directory) continue; // gone meanwhile
                empty = false;
                block(full + " (cannot be examined: " + error.message() + ")");
            } else if (details->kind != platform::FileKind::Directory) {
                empty = false;
                block(full);
            } else if (!samePlace(top, {details->device, mountOf(full)})) {
                empty = false;
                block(full + " (another file system is mounted there)");
            } else {
                platform::FolderReader child;
                if (!child.openChild(dir, item.name, full, error)) {
                    empty = false;
                    block(full + " (cannot be opened" + (error ? ": " + error.message() : std::string()) +
                          ")");
                } else if (walk(child, full, rel)) {
                    if (subfolders) subfolders->push_back(rel);
                    emptyChildren.push_back(full);
                } else {
                    empty = false;
                }
            }
            if (!empty && enough()) return false;
        }
        // Only the outermost: an empty folder's subfolders go with it.
        if (emptyOnes && (!empty || relative.empty()))
            emptyOnes->insert(emptyOnes->end(), emptyChildren.begin(), emptyChildren.end());
        return empty;
    }
};

// Opens folder and walks it; nullopt when it is no folder. A listed folder is no
// link and no mount point; a folder to look in (the user named it) may be either.
std::optional<bool> walkFolder(const std::string& path, EmptyWalk& walk, bool listed) {
    std::error_code error;
    auto details = platform::fileDetails(path, error, !listed);
    if (!details || details->kind != platform::FileKind::Directory) return std::nullopt;
    walk.top = {details->device, mountOf(path, !listed)};
    std::string parent = platform::withoutTrailingSeparator(platform::folderPart(path));
    if (parent.empty()) parent = ".";
    if (listed && parent != path) {
        auto up = platform::fileDetails(parent, error, true);
        // A file system mounted here is no empty folder, whatever it holds.
        if (!up || !samePlace(walk.top, {up->device, mountOf(parent, true)})) {
            walk.block(path + " (a file system is mounted there)");
            return false;
        }
    }
    platform::FolderReader dir;
    if (!dir.open(path, error)) {
        walk.block(path + " (cannot be read: " + error.message() + ")");
        return false;
    }
    return walk.walk(dir, path, {});
}

} // namespace

Emptiness testEmptyFolder(const std::string& folder, std::size_t maxBlockers) {
    Emptiness result;
    EmptyWalk walk;
    walk.maxBlockers = std::max<std::size_t>(maxBlockers, 1);
    auto empty = walkFolder(platform::withoutTrailingSeparator(folder), walk, true);
    if (!empty) return result;
    result.isFolder = true;
    result.empty = *empty;
    if (maxBlockers > 0) result.blockers = std::move(walk.blockers);
    return result;
}

std::vector<std::string> emptyFoldersOf(const std::vector<std::string>& foldersList) {
    std::vector<std::string> out;
    for (const auto& f : foldersList)
        if (testEmptyFolder(f, 1).empty) out.push_back(f);
    return out;
}

std::vector<std::string> findEmptyFolders(const std::string& folder) {
    std::vector<std::string> found;
    EmptyWalk walk;
    walk.emptyOnes = &found;
    walkFolder(platform::withoutTrailingSeparator(folder), walk, false);
    std::sort(found.begin(), found.end());
    return found;
}

FolderDeletion deleteEmptyFolder(const std::string& folder, bool toRecycleBin) {
    FolderDeletion result{folder, false, {}};
    std::string path = platform::withoutTrailingSeparator(folder);
    platform::FileError error;
    auto item = platform::recordNamedItem(path, error);
    if (!item || item->kind != platform::FileKind::Directory) {
        result.reason = item ? "it is no longer a folder" : error.message;
        return result;
    }
    std::vector<std::string> subfolders;
    EmptyWalk walk;
    walk.subfolders = &subfolders;
    auto empty = walkFolder(path, walk, true);
    if (!empty || !*empty) {
        result.reason = !empty ? "it is no longer a folder"
                               : "it is not empty" +
                                     (walk.blockers.empty() ? std::string() : ": " + walk.blockers.front());
        return result;
    }
    platform::FileOpFailure failure;
    auto reason = [&] { return failure.path == path ? failure.reason : failure.path + " " + failure.reason; };
    if (toRecycleBin) {
        auto verified = platform::VerifiedItem::open(*item, failure, platform::Match::SameFile);
        result.deleted = verified && verified->trash(failure);
        if (!result.deleted) result.reason = reason();
        return result;
    }
    // Deepest first, and only empty folders: something that appeared meanwhile stops the removal.
    auto root = platform::recordRoot(path, false, error);
    if (!root) {
        result.reason = error.message;
        return result;
    }
    auto shared = std::make_shared<const platform::ScanRoot>(std::move(*root));
    for (const auto& sub : subfolders) {
        auto inner = platform::recordItem(shared, platform::joinPath(path, sub), error);
        if (!inner) {
            result.reason = error.message;
            return result;
        }
        auto verified = platform::VerifiedItem::open(*inner, failure, platform::Match::SameFile);
        if (!verified || !verified->remove(failure)) {
            result.reason = reason();
            return result;
        }
    }
    auto verified = platform::VerifiedItem::open(*item, failure, platform::Match::SameFile);
    result.deleted = verified && verified->remove(failure);
    if (!result.deleted) result.reason = reason();
    return result;
}

} // namespace disposal
