#include "platform/item_action.h"

#include "platform/paths.h"
#include "platform/win32/nt_calls.h"
#include "platform/win32/tree_ops.h"

#include <vector>

namespace platform {

namespace {

Failure refuse(const std::string& path, std::error_code code, const std::string& why) {
    return {code, why, path};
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

Failure failIn(const std::string& path, const Failure& error, const std::string& what) {
    if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted ||
        error.code == std::errc::read_only_file_system)
        return refuse(path, error.code,
                      what + ": its folder does not let you remove it (" + error.code.message() + ")");
    return refuse(path, error.code, what + ": " + error.message);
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

Result<ScanRoot> recordRoot(const std::string& path, bool followLink) {
    auto dir = Directory::open(path, followLink);
    if (!dir) return dir.failure();
    auto id = dir->identity();
    if (!id) return id.failure();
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

Result<ItemIdentity> recordItem(const std::shared_ptr<const ScanRoot>& root, const std::string& path) {
    auto details = fileDetails(path);
    if (!details) return details.failure();
    ItemIdentity out;
    if (!recordItem(root, path, *details, out))
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       path + " does not lie below " + (root ? root->path : std::string("its folder"))};
    return out;
}

namespace {

Result<ItemIdentity> recordNamed(const std::string& path, const FileDetails* asListed) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == ".." || item == "/")
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       path + " does not name a file or folder"};
    std::string folder = withoutTrailingSeparator(folderPart(item));
    if (folderPart(item).empty()) folder = ".";
    if (folder.empty()) folder = "/";
    Failure error;
    std::string real = win32::finalPathOf(folder, error);
    if (real.empty()) {
        error.message = "Cannot resolve the folder of " + path + ": " + error.message;
        return error;
    }
    auto root = recordRoot(real, false);
    if (!root) return root.failure();
    FileDetails details;
    if (asListed) {
        details = *asListed;
    } else {
        auto dir = Directory::open(real, false);
        if (!dir) return dir.failure();
        auto now = dir->details(name);
        if (!now) return now.failure();
        details = *now;
    }
    ItemIdentity out;
    out.path = path;
    out.root = std::make_shared<const ScanRoot>(std::move(*root));
    out.relative = name;
    out.identity = {details.device, details.inode};
    out.kind = details.kind;
    out.size = details.size;
    out.lastWrite = details.lastWrite;
    return out;
}

} // namespace

Result<ItemIdentity> recordNamedItem(const std::string& path) {
    return recordNamed(path, nullptr);
}

Result<ItemIdentity> recordNamedItem(const std::string& path, const FileDetails& asListed) {
    return recordNamed(path, &asListed);
}

Result<VerifiedItem> VerifiedItem::open(const ItemIdentity& item, Match match) {
    const std::string& shown = item.path;
    std::vector<std::string> parts;
    if (!item.root || !splitRelative(item.relative, parts))
        return refuse(shown, std::make_error_code(std::errc::invalid_argument),
                      "was not recorded by a scan and is left alone");
    const ScanRoot& root = *item.root;
    // The root as the user named it; its identity tells whether it is still that folder.
    auto opened = Directory::open(root.path, true);
    if (!opened)
        return refuse(shown, opened.failure().code, "cannot be reached: " + opened.failure().message);
    Directory dir = std::move(*opened);
    auto rootId = dir.identity();
    if (!rootId || !(*rootId == root.identity))
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: the folder " + root.path + " is no longer the one that was scanned");
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto next = dir.openFolder(parts[i]);
        if (!next) {
            const Failure& error = next.failure();
            bool link = error.code == std::errc::too_many_symbolic_link_levels;
            return refuse(shown, error.code,
                          link ? "is left alone: the folder " + dir.pathOf(parts[i]) +
                                     " became a symbolic link after it was scanned"
                               : "cannot be reached: " + error.message);
        }
        if (root.stayOnMount) {
            auto nextId = next->identity();
            if (!nextId || nextId->device != root.identity.device)
                return refuse(shown, std::make_error_code(std::errc::device_or_resource_busy),
                              "is left alone: the folder " + next->path() +
                                  " is another mounted file system");
        }
        dir = std::move(*next);
    }
    const std::string& name = parts.back();
    auto now = dir.details(name);
    if (!now) {
        const Failure& error = now.failure();
        bool gone = error.code == std::errc::no_such_file_or_directory;
        return refuse(shown, error.code, gone ? "is no longer there" : "cannot be read: " + error.message);
    }
    if (now->kind != item.kind || !(FileIdentity{now->device, now->inode} == item.identity)) {
        std::string what = now->kind != item.kind ? "is now " + kindWord(now->kind) + ", not the " +
                                                        kindWord(item.kind).substr(2) + " that was listed"
                                                  : "was replaced by another file since it was listed";
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it " + what);
    }
    if (match == Match::Unchanged && item.kind == FileKind::Regular &&
        (now->size != item.size || now->lastWrite != item.lastWrite))
        return refuse(shown, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it was changed since it was listed");
    // A mount point is a reparse point: it was listed as a link, and a link is never entered.
    VerifiedItem verified;
    verified.folder_ = std::move(dir);
    verified.name_ = name;
    verified.item_ = &item;
    verified.folderMount_ = now->device;
    return verified;
}

Status VerifiedItem::trash() {
    return win32::trashIn(folder_, name_, item_->path);
}

Status VerifiedItem::remove() {
    Status done =
        item_->kind == FileKind::Directory ? folder_.removeFolder(name_) : folder_.removeFile(name_);
    if (done) return {};
    const Failure& error = done.failure();
    if (error.code == std::errc::directory_not_empty)
        return refuse(item_->path, error.code, "is left alone: it is no longer empty");
    return failIn(item_->path, error, "cannot be deleted");
}

Status VerifiedItem::removeTree() {
    if (item_->kind != FileKind::Directory) return remove();
    return win32::removeTreeIn(folder_, name_, item_->path);
}

Status VerifiedItem::rename(std::string_view newName, bool replace) {
    Status done = folder_.rename(name_, folder_, newName, replace);
    if (done) return {};
    return failIn(item_->path, done.failure(), "cannot be renamed");
}

Status VerifiedItem::moveInto(const Directory& target, std::string_view newName) {
    Status renamed = folder_.rename(name_, target, newName, false);
    if (renamed) return {};
    const Failure& error = renamed.failure();
    if (error.code != std::errc::cross_device_link) return failIn(item_->path, error, "cannot be moved");
    if (item_->kind != FileKind::Regular)
        return refuse(item_->path, error.code, "cannot be moved to another file system: " + error.message);
    // Across file systems: copy to a temporary beside the target, flush, name it, then remove the original.
    auto source = folder_.openFile(name_, OpenMode::Read);
    if (!source)
        return refuse(item_->path, source.failure().code, "cannot be moved: " + source.failure().message);
    auto sourceId = source->identity();
    if (!sourceId)
        return refuse(item_->path, sourceId.failure().code, "cannot be moved: " + sourceId.failure().message);
    if (!(*sourceId == item_->identity))
        return refuse(item_->path, std::make_error_code(std::errc::operation_not_permitted),
                      "cannot be moved: it was replaced");
    auto status = source->status();
    if (!status) return refuse(item_->path, status.failure().code, status.failure().message);
    std::string temp;
    auto copy = target.createTemporary(".orv-move-", temp, 0600);
    if (!copy) return refuse(item_->path, copy.failure().code, "cannot be moved: " + copy.failure().message);
    auto discard = [&](const Failure& why) {
        (void)copy->close();
        (void)target.removeFile(temp);
        return refuse(item_->path, why.code, "cannot be moved: " + why.message);
    };
    std::vector<char> buffer(1 << 20);
    for (;;) {
        auto got = source->read(buffer.data(), buffer.size());
        if (!got) return discard(got.failure());
        if (*got == 0) break;
        if (Status written = copy->write(buffer.data(), *got); !written) return discard(written.failure());
    }
    if (Status kept = copy->setPermissions(status->permissions); !kept) return discard(kept.failure());
    if (Status kept = copy->setLastWrite(status->lastWrite); !kept) return discard(kept.failure());
    if (Status flushed = copy->flush(); !flushed) return discard(flushed.failure());
    if (Status closed = copy->close(); !closed) return discard(closed.failure());
    if (Status named = target.rename(temp, target, newName, false); !named) return discard(named.failure());
    (void)target.flush();
    if (Status removed = folder_.removeFile(name_); !removed)
        return refuse(item_->path, removed.failure().code,
                      "was copied to " + target.pathOf(newName) +
                          " but the original could not be removed: " + removed.failure().message);
    return {};
}

Result<File> VerifiedItem::openForWriting() {
    auto file = folder_.openFile(name_, OpenMode::ReadWrite);
    if (!file)
        return refuse(item_->path, file.failure().code,
                      "cannot be opened for writing: " + file.failure().message);
    auto id = file->identity();
    if (!id || !(*id == item_->identity))
        return refuse(item_->path, std::make_error_code(std::errc::operation_not_permitted),
                      "is left alone: it was replaced by another file since it was listed");
    return file;
}

Status VerifiedItem::replaceWith(std::string_view data, unsigned permissions) {
    Status written = writeFileIn(folder_, name_, data, permissions);
    if (written) return {};
    return refuse(item_->path, written.failure().code, "cannot be written: " + written.failure().message);
}

// Hard links and block clones come to this backend later; until then both say so
// plainly and nothing is touched.
Status VerifiedItem::replaceWithLinkTo(const VerifiedItem& kept) {
    (void)kept;
    return refuse(item_->path, std::make_error_code(std::errc::operation_not_supported),
                  "not supported here: replacing with hard links is not available on Windows yet");
}

Status VerifiedItem::replaceWithCloneOf(const VerifiedItem& kept) {
    (void)kept;
    return refuse(item_->path, std::make_error_code(std::errc::operation_not_supported),
                  "not supported here: copy-on-write clones are not available on Windows yet");
}

bool canCloneIn(const Directory& folder) {
    (void)folder;
    return false;
}

Result<std::uint64_t> freeSpaceIn(const Directory& folder) {
    wchar_t finalPath[MAX_PATH * 4];
    DWORD n = GetFinalPathNameByHandleW(reinterpret_cast<HANDLE>(folder.nativeHandle()), finalPath,
                                        MAX_PATH * 4, FILE_NAME_NORMALIZED);
    ULARGE_INTEGER available;
    if (n == 0 || n >= MAX_PATH * 4 ||
        !GetDiskFreeSpaceExW(std::wstring(finalPath, n).c_str(), &available, nullptr, nullptr))
        return Failure{std::error_code(static_cast<int>(GetLastError()), std::system_category()),
                       "Cannot read the free space of " + folder.path(), folder.path()};
    return static_cast<std::uint64_t>(available.QuadPart);
}

Result<Directory> openFolderChain(const Directory& base, std::string_view relative, bool create) {
    std::vector<std::string> parts;
    if (!splitRelative(relative, parts))
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "\"" + std::string(relative) + "\" is not a folder below " + base.path()};
    auto baseId = base.identity();
    if (!baseId) return baseId.failure();
    Directory current;
    const Directory* at = &base;
    for (const std::string& part : parts) {
        // A name taken by something else than a folder is reported by the open below.
        if (create)
            if (Status made = at->makeFolder(part, 0700, true);
                !made && made.failure().code != std::errc::file_exists)
                return made.failure();
        auto next = at->openFolder(part);
        if (!next) return next.failure();
        auto nextId = next->identity();
        if (!nextId || nextId->device != baseId->device)
            return Failure{std::make_error_code(std::errc::device_or_resource_busy),
                           "The folder " + next->path() + " is another mounted file system."};
        current = std::move(*next);
        at = &current;
    }
    return current;
}

Status writeFileIn(const Directory& folder, std::string_view name, std::string_view data,
                   unsigned permissions) {
    std::string temp;
    auto file = folder.createTemporary(".orv-write-", temp, permissions);
    if (!file) return file.failure();
    auto fail = [&](const Status& step) {
        (void)file->close();
        (void)folder.removeFile(temp);
        return step;
    };
    if (Status step = file->write(data); !step) return fail(step);
    if (Status step = file->setPermissions(permissions); !step) return fail(step);
    if (Status step = file->flush(); !step) return fail(step);
    if (Status step = file->close(); !step) return fail(step);
    if (Status step = folder.rename(temp, folder, name, true); !step) return fail(step);
    (void)folder.flush();
    return {};
}

Status writeNamedFile(const std::string& path, std::string_view data) {
    std::string item = withoutTrailingSeparator(path);
    std::string name = fileNamePart(item);
    if (name.empty() || name == "." || name == "..")
        return Failure{std::make_error_code(std::errc::invalid_argument), path + " does not name a file"};
    std::string folder =
        folderPart(item).empty() ? std::string(".") : withoutTrailingSeparator(folderPart(item));
    if (folder.empty()) folder = "/";
    auto dir = Directory::open(folder, true);
    if (!dir) return dir.failure();
    unsigned permissions = 0666;
    if (auto old = dir->details(name); old && old->kind == FileKind::Regular) {
        if (old->attributes & attr::ReadOnly) permissions = 0444;
    } else if (old && old->kind != FileKind::Symlink) {
        return Failure{std::make_error_code(std::errc::file_exists), path + " exists and is not a file"};
    }
    return writeFileIn(*dir, name, data, permissions);
}

} // namespace platform
