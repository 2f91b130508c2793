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
    auto root = platform::recordRoot(folder, followLink);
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
        if (platform::Status read = dir.readAll(items); !read) {
            block(path + " (cannot be read: " + read.failure().code.message() + ")");
            return false;
        }
        bool empty = true;
        std::vector<std::string> emptyChildren;
        for (const auto& item : items) {
            std::string full = platform::joinPath(path, item.name);
            std::string rel = relative.empty() ? item.name : relative + "/" + item.name;
            auto details = dir.details(item.name, false);
            if (!details) {
                const std::error_code error = details.failure().code;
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
                platform::Status opened = child.openChild(dir, item.name, full);
                if (!opened || !child.isOpen()) {
                    empty = false;
                    block(full + " (cannot be opened" +
                          (!opened ? ": " + opened.failure().code.message() : std::string()) + ")");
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
    auto details = platform::fileDetails(path, !listed);
    if (!details || details->kind != platform::FileKind::Directory) return std::nullopt;
    walk.top = {details->device, mountOf(path, !listed)};
    std::string parent = platform::withoutTrailingSeparator(platform::folderPart(path));
    if (parent.empty()) parent = ".";
    if (listed && parent != path) {
        auto up = platform::fileDetails(parent, true);
        // A file system mounted here is no empty folder, whatever it holds.
        if (!up || !samePlace(walk.top, {up->device, mountOf(parent, true)})) {
            walk.block(path + " (a file system is mounted there)");
            return false;
        }
    }
    platform::FolderReader dir;
    if (platform::Status opened = dir.open(path); !opened) {
        walk.block(path + " (cannot be read: " + opened.failure().code.message() + ")");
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
    auto item = platform::recordNamedItem(path);
    if (!item || item->kind != platform::FileKind::Directory) {
        result.reason = item ? "it is no longer a folder" : item.failure().message;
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
    auto reason = [&](const platform::Failure& failure) {
        return failure.path == path ? failure.message : failure.path + " " + failure.message;
    };
    auto act = [](const platform::ItemIdentity& one, bool trash) {
        auto verified = platform::VerifiedItem::open(one, platform::Match::SameFile);
        if (!verified) return platform::Status(verified.failure());
        return trash ? verified->trash() : verified->remove();
    };
    if (toRecycleBin) {
        platform::Status trashed = act(*item, true);
        result.deleted = trashed.ok();
        if (!trashed) result.reason = reason(trashed.failure());
        return result;
    }
    // Deepest first, and only empty folders: something that appeared meanwhile stops the removal.
    auto root = platform::recordRoot(path, false);
    if (!root) {
        result.reason = root.failure().message;
        return result;
    }
    auto shared = std::make_shared<const platform::ScanRoot>(std::move(*root));
    for (const auto& sub : subfolders) {
        auto inner = platform::recordItem(shared, platform::joinPath(path, sub));
        if (!inner) {
            result.reason = inner.failure().message;
            return result;
        }
        if (platform::Status removed = act(*inner, false); !removed) {
            result.reason = reason(removed.failure());
            return result;
        }
    }
    platform::Status removed = act(*item, false);
    result.deleted = removed.ok();
    if (!removed) result.reason = reason(removed.failure());
    return result;
}

} // namespace disposal
