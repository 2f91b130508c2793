#include "platform/item_action.h"

#include "platform/paths.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

#include <vector>

namespace platform {

namespace {

bool refuse(FileOpFailure& failure, const std::string& path, std::error_code code, const std::string& why) {
    failure = {path, code, why};
    return false;
}

// The components of a relative path; false on "", ".", ".." or an empty part.
bool splitRelative(std::string_view relative, std::vector<std::string>& parts) {
    parts.clear();
    while (!relative.empty()) {
        std::size_t cut = relative.find('/');
        std::string_view part = relative.substr(0, cut);
        if (part.empty() || part == "." || part == "..") return false;
        parts.emplace_back(part);
        if (cut == std::string_view::npos) break;
        relative.remove_prefix(cut + 1);
        if (relative.empty()) return false;
    }
    return !parts.empty();
}

bool failIn(FileOpFailure& failure, const std::string& path, const FileError& error,
            const std::string& what) {
    if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted ||
        error.code == std::errc::read_only_file_system)
        return refuse(failure, path, error.code,
                      what + ": its folder does not let you remove it (" + error.code.message() + ")");
    return refuse(failure, path, error.code, what + ": " + error.message);
}

std::string kindWord(FileKind kind) {
    switch (kind) {
    case FileKind::Directory:
        return "a folder";
    case FileKind::Symlink:
        return "a symbolic link";
    case FileKind::Regular:
        return "a file";
    default:
        return "a special file";
    }
}

} // namespace

std::optional<ScanRoot> recordRoot(const std::string& path, bool followLink, FileError& error) {
    Directory dir = Directory::open(path, error, followLink);
    if (!dir) return std::nullopt;
    auto id = dir.identity(error);
    if (!id) return std::nullopt;
    ScanRoot root;
    root.path = path;
    root.identity = *id;
    // A volume mounted inside another is a reparse point, never entered: the volume is the mount.
    root.mount = id->device;
    return root;
}

bool recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path,
                const FileDetails& details, ItemIdentity& out) {
    if (!root) return false;
    std::string prefix = withTrailingSeparator(root->path);
    if (path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0) return false;
    std::string relative = path.substr(prefix.size());
    std::vector<std::string> parts;
    if (!splitRelative(relative, parts)) return false;
    out.path = path;
    out.root = root;
    out.relative = std::move(relative);
    out.identity = {details.device, details.inode};
    out.kind = details.kind;
    out.size = details.size;
    out.lastWrite = details.lastWrite;
    return true;
}

std::optional<ItemIdentity> recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path,
                                       FileError& error) {
    std::error_code ec;
    auto details = fileDetails(path, ec);
    if (!details) {
        error = {ec, "Cannot read the details of " + path + ": " + ec.message()};
        return std::nullopt;
    }
    ItemIdentity out;
    if (!recordItem(root, path, *details, out)) {
        error = {std::make_error_code(std::errc::invalid_argument),
                 path + " does not lie below " + (root ? root->path : std::string("its folder"))};
        return std::nullopt;
    }
    return out;
}

namespace {

std::optional<ItemIdentity> recordNamed(const std::string& path, const FileDetails* asListed,
                                        FileError& error) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == ".." || item == "/") {
        error = {std::make_error_code(std::errc::invalid_argument), path + " does not name a file or folder"};
        return std::nullopt;
    }
    std::string folder = withoutTrailingSeparator(folderPart(item));
    if (folderPart(item).empty()) folder = ".";
    if (folder.empty()) folder = "/";
    std::string real = win32::finalPathOf(folder, error);
    if (real.empty()) {
        error.message = "Cannot resolve the folder of " + path + ": " + error.message;
        return std::nullopt;
    }
    auto root = recordRoot(real, false, error);
    if (!root) return std::nullopt;
    std::optional<FileDetails> details;
    if (asListed) {
        details = *asListed;
    } else {
        Directory dir = Directory::open(real, error, false);
        if (!dir) return std::nullopt;
        details = dir.details(name, error);
        if (!details) return std::nullopt;
    }
    ItemIdentity out;
    out.path = path;
    out.root = std::make_shared<const ScanRoot>(std::move(*root));
    out.relative = name;
    out.identity = {details->device, details->inode};
    out.kind = details->kind;
    out.size = details->size;
    out.lastWrite = details->lastWrite;
    return out;
}

} // namespace

std::optional<ItemIdentity> recordNamedItem(const std::string& path, FileError& error) {
    return recordNamed(path, nullptr, error);
}

std::optional<ItemIdentity> recordNamedItem(const std::string& path, const FileDetails& asListed,
                                            FileError& error) {
    return recordNamed(path, &asListed, error);
}

std::optional<VerifiedItem> VerifiedItem::open(const ItemIdentity& item, FileOpFailure& failure,
                                               Match match) {
    const std::string& shown = item.path;
    std::vector<std::string> parts;
    if (!item.root || !splitRelative(item.relative, parts)) {
        refuse(failure, shown, std::make_error_code(std::errc::invalid_argument),
               "was not recorded by a scan and is left alone");
        return std::nullopt;
    }
    const ScanRoot& root = *item.root;
    FileError error;
    // The root as the user named it; its identity tells whether it is still that folder.
    Directory dir = Directory::open(root.path, error, true);
    if (!dir) {
        refuse(failure, shown, error.code, "cannot be reached: " + error.message);
        return std::nullopt;
    }
    auto rootId = dir.identity(error);
    if (!rootId || !(*rootId == root.identity)) {
        refuse(failure, shown, std::make_error_code(std::errc::operation_not_permitted),
               "is left alone: the folder " + root.path + " is no longer the one that was scanned");
        return std::nullopt;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        Directory next = dir.openFolder(parts[i], error);
        if (!next) {
            bool link = error.code == std::errc::too_many_symbolic_link_levels;
            refuse(failure, shown, error.code,
                   link ? "is left alone: the folder " + dir.pathOf(parts[i]) +
                              " became a symbolic link after it was scanned"
                        : "cannot be reached: " + error.message);
            return std::nullopt;
        }
        if (root.stayOnMount) {
            auto nextId = next.identity(error);
            if (!nextId || nextId->device != root.identity.device) {
                refuse(failure, shown, std::make_error_code(std::errc::device_or_resource_busy),
                       "is left alone: the folder " + next.path() + " is another mounted file system");
                return std::nullopt;
            }
        }
        dir = std::move(next);
    }
    const std::string& name = parts.back();
    auto now = dir.details(name, error);
    if (!now) {
        bool gone = error.code == std::errc::no_such_file_or_directory;
        refuse(failure, shown, error.code, gone ? "is no longer there" : "cannot be read: " + error.message);
        return std::nullopt;
    }
    if (now->kind != item.kind || !(FileIdentity{now->device, now->inode} == item.identity)) {
        std::string what = now->kind != item.kind ? "is now " + kindWord(now->kind) + ", not the " +
                                                        kindWord(item.kind).substr(2) + " that was listed"
                                                  : "was replaced by another file since it was listed";
        refuse(failure, shown, std::make_error_code(std::errc::operation_not_permitted),
               "is left alone: it " + what);
        return std::nullopt;
    }
    if (match == Match::Unchanged && item.kind == FileKind::Regular &&
        (now->size != item.size || now->lastWrite != item.lastWrite)) {
        refuse(failure, shown, std::make_error_code(std::errc::operation_not_permitted),
               "is left alone: it was changed since it was listed");
        return std::nullopt;
    }
    // A mount point is a reparse point: it was listed as a link, and a link is never entered.
    VerifiedItem verified;
    verified.folder_ = std::move(dir);
    verified.name_ = name;
    verified.item_ = &item;
    verified.folderMount_ = now->device;
    return verified;
}

bool VerifiedItem::trash(FileOpFailure& failure) {
    return win32::trashIn(folder_, name_, item_->path, failure);
}

bool VerifiedItem::remove(FileOpFailure& failure) {
    FileError error;
    bool ok = item_->kind == FileKind::Directory ? folder_.removeFolder(name_, error)
                                                 : folder_.removeFile(name_, error);
    if (ok) return true;
    if (error.code == std::errc::directory_not_empty)
        return refuse(failure, item_->path, error.code, "is left alone: it is no longer empty");
    return failIn(failure, item_->path, error, "cannot be deleted");
}

bool VerifiedItem::removeTree(FileOpFailure& failure) {
    if (item_->kind != FileKind::Directory) return remove(failure);
    return win32::removeTreeIn(folder_, name_, item_->path, failure);
}

bool VerifiedItem::rename(std::string_view newName, bool replace, FileOpFailure& failure) {
    FileError error;
    if (folder_.rename(name_, folder_, newName, replace, error)) return true;
    return failIn(failure, item_->path, error, "cannot be renamed");
}

bool VerifiedItem::moveInto(const Directory& target, std::string_view newName, FileOpFailure& failure) {
    FileError error;
    if (folder_.rename(name_, target, newName, false, error)) return true;
    if (error.code != std::errc::cross_device_link)
        return failIn(failure, item_->path, error, "cannot be moved");
    if (item_->kind != FileKind::Regular)
        return refuse(failure, item_->path, error.code,
                      "cannot be moved to another file system: " + error.message);
    // Across file systems: copy to a temporary beside the target, flush, name it, then remove the original.
    File source = folder_.openFile(name_, OpenMode::Read, error);
    auto sourceId = source ? source.identity(error) : std::nullopt;
    if (!sourceId || !(*sourceId == item_->identity))
        return refuse(failure, item_->path,
                      error.code ? error.code : std::make_error_code(std::errc::operation_not_permitted),
                      "cannot be moved: " + (error ? error.message : std::string("it was replaced")));
    FileStatus status;
    if (!source.status(status, error)) return refuse(failure, item_->path, error.code, error.message);
    std::string temp;
    File copy = target.createTemporary(".orv-move-", temp, error, 0600);
    if (!copy) return refuse(failure, item_->path, error.code, "cannot be moved: " + error.message);
    auto discard = [&](const FileError& why) {
        FileError ignored;
        copy.close(ignored);
        target.removeFile(temp, ignored);
        return refuse(failure, item_->path, why.code, "cannot be moved: " + why.message);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        auto got = source.read(buffer.data(), buffer.size(), error);
        if (!got) return discard(error);
        if (*got == 0) break;
        if (!copy.write(buffer.data(), *got, error)) return discard(error);
    }
    if (!copy.setPermissions(status.permissions, error) || !copy.setLastWrite(status.lastWrite, error) ||
        !copy.flush(error) || !copy.close(error))
        return discard(error);
    if (!target.rename(temp, target, newName, false, error)) return discard(error);
    FileError ignored;
    target.flush(ignored);
    if (!folder_.removeFile(name_, error))
        return refuse(failure, item_->path, error.code,
                      "was copied to " + target.pathOf(newName) +
                          " but the original could not be removed: " + error.message);
    return true;
}

File VerifiedItem::openForWriting(FileOpFailure& failure) {
    FileError error;
    File file = folder_.openFile(name_, OpenMode::ReadWrite, error);
    if (!file) {
        refuse(failure, item_->path, error.code, "cannot be opened for writing: " + error.message);
        return {};
    }
    auto id = file.identity(error);
    if (!id || !(*id == item_->identity)) {
        refuse(failure, item_->path, std::make_error_code(std::errc::operation_not_permitted),
               "is left alone: it was replaced by another file since it was listed");
        return {};
    }
    return file;
}

bool VerifiedItem::replaceWith(std::string_view data, unsigned permissions, FileOpFailure& failure) {
    FileError error;
    if (writeFileIn(folder_, name_, data, permissions, error)) return true;
    return refuse(failure, item_->path, error.code, "cannot be written: " + error.message);
}

Directory openFolderChain(const Directory& base, std::string_view relative, bool create, FileError& error) {
    std::vector<std::string> parts;
    if (!splitRelative(relative, parts)) {
        error = {std::make_error_code(std::errc::invalid_argument),
                 "\"" + std::string(relative) + "\" is not a folder below " + base.path()};
        return {};
    }
    auto baseId = base.identity(error);
    if (!baseId) return {};
    Directory current;
    const Directory* at = &base;
    for (const std::string& part : parts) {
        // A name taken by something else than a folder is reported by the open below.
        if (create && !at->makeFolder(part, 0700, true, error) && error.code != std::errc::file_exists)
            return {};
        error.clear();
        Directory next = at->openFolder(part, error);
        if (!next) return {};
        auto nextId = next.identity(error);
        if (!nextId || nextId->device != baseId->device) {
            error = {std::make_error_code(std::errc::device_or_resource_busy),
                     "The folder " + next.path() + " is another mounted file system."};
            return {};
        }
        current = std::move(next);
        at = &current;
    }
    return current;
}

bool writeFileIn(const Directory& folder, std::string_view name, std::string_view data, unsigned permissions,
                 FileError& error) {
    std::string temp;
    File file = folder.createTemporary(".orv-write-", temp, error, permissions);
    if (!file) return false;
    FileError ignored;
    if (!file.write(data, error) || !file.setPermissions(permissions, error) || !file.flush(error) ||
        !file.close(error) || !folder.rename(temp, folder, name, true, error)) {
        file.close(ignored);
        folder.removeFile(temp, ignored);
        return false;
    }
    folder.flush(ignored);
    return true;
}

bool writeNamedFile(const std::string& path, std::string_view data, FileError& error) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == "..") {
        error = {std::make_error_code(std::errc::invalid_argument), path + " does not name a file"};
        return false;
    }
    std::string folder =
        folderPart(item).empty() ? std::string(".") : withoutTrailingSeparator(folderPart(item));
    if (folder.empty()) folder = "/";
    Directory dir = Directory::open(folder, error, true);
    if (!dir) return false;
    unsigned permissions = 0666;
    FileError absent;
    if (auto old = dir.details(name, absent); old && old->kind == FileKind::Regular) {
        if (old->attributes & attr::ReadOnly) permissions = 0444;
    } else if (old && old->kind != FileKind::Symlink) {
        error = {std::make_error_code(std::errc::file_exists), path + " exists and is not a file"};
        return false;
    }
    return writeFileIn(dir, name, data, permissions, error);
}

} // namespace platform
