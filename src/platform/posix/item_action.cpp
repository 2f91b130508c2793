#include "platform/item_action.h"

#include "platform/paths.h"
#include "platform/posix/trash.h"
#include "platform/posix/tree_ops.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::error_code sysError(int err = errno) {
    return {err, std::generic_category()};
}

Failure refuse(const std::string& path, std::error_code code, const std::string& why) {
    return {code, why, path};
}

int fdOf(const Directory& d) {
    return static_cast<int>(d.nativeHandle());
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

// The mount id of an entry of an open folder, read without following a link.
posix::MountCheck mountOfEntry(int dirFd, const std::string& name) {
    posix::MountCheck m;
    struct statx stx {};
    if (statx(dirFd, name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) == 0) {
        if (stx.stx_mask & STATX_MNT_ID) m.id = stx.stx_mnt_id, m.known = true;
        m.mountRoot =
            (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }
    return m;
}

// A refusal by the item's folder is named as such, not as a failure of the action.
Failure failIn(const std::string& path, const Failure& error, const std::string& what) {
    if (error.code == std::errc::permission_denied || error.code == std::errc::operation_not_permitted ||
        error.code == std::errc::read_only_file_system)
        return refuse(path, error.code,
                      what + ": its folder does not let you remove it (" + error.code.message() + ")");
    return refuse(path, error.code, what + ": " + error.message);
}

unsigned currentUmask() {
    // The only way to read it is to set it; the suite sets it nowhere else.
    mode_t mask = umask(022);
    umask(mask);
    return mask;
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
    posix::MountCheck m = posix::mountOf(fdOf(*dir));
    root.mount = m.known ? m.id : 0;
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
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved)
        return Failure{sysError(), "Cannot resolve the folder of " + path + ": " + sysError().message()};
    std::string real = resolved;
    std::free(resolved);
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
    posix::MountCheck rootMount = posix::mountOf(fdOf(dir));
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
            struct stat st {};
            posix::MountCheck m = posix::mountOf(fdOf(*next));
            bool otherDevice = fstat(fdOf(*next), &st) != 0 || st.st_dev != root.identity.device;
            bool otherMount = m.mountRoot || (m.known && rootMount.known && m.id != rootMount.id);
            if (otherDevice || otherMount)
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
    posix::MountCheck folderMount = posix::mountOf(fdOf(dir));
    posix::MountCheck itemMount = mountOfEntry(fdOf(dir), name);
    if (itemMount.mountRoot || (itemMount.known && folderMount.known && itemMount.id != folderMount.id))
        return refuse(shown, std::make_error_code(std::errc::device_or_resource_busy),
                      "is left alone: it is a mount point");
    VerifiedItem verified;
    verified.folder_ = std::move(dir);
    verified.name_ = name;
    verified.item_ = &item;
    verified.folderMount_ = folderMount.id;
    return verified;
}

Status VerifiedItem::trash() {
    return trash::trashAt(fdOf(folder_), name_, item_->path, trash::defaultPlaces(), nullptr);
}

Status VerifiedItem::remove() {
    Status done =
        item_->kind == FileKind::Directory ? folder_.removeFolder(name_) : folder_.removeFile(name_);
    if (done) return done;
    const Failure& error = done.failure();
    if (error.code == std::errc::directory_not_empty)
        return refuse(item_->path, error.code, "is left alone: it is no longer empty");
    return failIn(item_->path, error, "cannot be deleted");
}

Status VerifiedItem::removeTree() {
    if (item_->kind != FileKind::Directory) return remove();
    return posix::removeTreeAt(fdOf(folder_), name_, item_->path);
}

Status VerifiedItem::rename(std::string_view newName, bool replace) {
    Status done = folder_.rename(name_, folder_, newName, replace);
    if (done) return done;
    return failIn(item_->path, done.failure(), "cannot be renamed");
}

Status VerifiedItem::moveInto(const Directory& target, std::string_view newName) {
    Status moved = folder_.rename(name_, target, newName, false);
    if (moved) return moved;
    const Failure& error = moved.failure();
    if (error.code != std::errc::cross_device_link) return failIn(item_->path, error, "cannot be moved");
    if (item_->kind != FileKind::Regular)
        return refuse(item_->path, error.code, "cannot be moved to another file system: " + error.message);
    // Across file systems: copy to a temporary beside the target, flush, name it, then remove the original.
    auto source = folder_.openFile(name_, OpenMode::Read);
    if (!source)
        return refuse(item_->path, source.failure().code, "cannot be moved: " + source.failure().message);
    auto status = source->status();
    if (!status) return refuse(item_->path, status.failure().code, status.failure().message);
    if (!(status->identity == item_->identity))
        return refuse(item_->path, std::make_error_code(std::errc::operation_not_permitted),
                      "cannot be moved: it was replaced");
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
        if (Status wrote = copy->write(buffer.data(), *got); !wrote) return discard(wrote.failure());
    }
    Status done = copy->setPermissions(status->permissions);
    if (done) done = copy->setLastWrite(status->lastWrite);
    if (done) done = copy->flush();
    if (done) done = copy->close();
    if (done) done = target.rename(temp, target, newName, false);
    if (!done) return discard(done.failure());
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
    if (written) return written;
    return refuse(item_->path, written.failure().code, "cannot be written: " + written.failure().message);
}

namespace {

bool sameStamp(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// Why two open files differ, or "" when they hold the same bytes.
std::string compareContents(int a, int b, std::uint64_t size) {
    std::vector<char> bufA(1 << 20), bufB(1 << 20);
    for (std::uint64_t at = 0; at < size;) {
        std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(bufA.size(), size - at));
        ssize_t na = pread(a, bufA.data(), want, static_cast<off_t>(at));
        ssize_t nb = pread(b, bufB.data(), want, static_cast<off_t>(at));
        if (na < 0 || nb < 0) return "cannot be read: " + sysError().message();
        if (na != nb || na == 0) return "content changed: its size is no longer the listed one";
        if (std::memcmp(bufA.data(), bufB.data(), static_cast<std::size_t>(na)) != 0)
            return "content changed: it no longer holds the same bytes as ";
        at += static_cast<std::uint64_t>(na);
    }
    return {};
}

std::string temporaryName(const char* prefix) {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx", static_cast<unsigned long long>(random()));
    return std::string(prefix) + suffix;
}

// One regular file opened for reading through a verified folder, checked to be the recorded one.
struct OpenedItem {
    int fd = -1;
    struct stat st {};
    ~OpenedItem() {
        if (fd >= 0) close(fd);
    }
};

std::string openRecorded(int dirFd, const std::string& name, const ItemIdentity& item, OpenedItem& out) {
    out.fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (out.fd < 0) return "cannot be opened: " + sysError().message();
    if (fstat(out.fd, &out.st) != 0) return "cannot be read: " + sysError().message();
    if (!S_ISREG(out.st.st_mode) || !(FileIdentity{out.st.st_dev, out.st.st_ino} == item.identity))
        return "was replaced by another file since it was listed";
    FileTime lastWrite = FileTime(std::chrono::duration_cast<FileTime::duration>(
        std::chrono::seconds(out.st.st_mtim.tv_sec) + std::chrono::nanoseconds(out.st.st_mtim.tv_nsec)));
    if (static_cast<std::uint64_t>(out.st.st_size) != item.size || lastWrite != item.lastWrite)
        return "content changed since it was listed";
    return {};
}

// One side of a replacement: the verified folder, the name in it and the record.
struct Side {
    const Directory& folder;
    const std::string& name;
    const ItemIdentity& item;
};

// Makes the new entry under temp in the item's folder from the open kept file.
using MakeEntry = std::function<Status(int keptFd, const std::string& temp, const struct stat& itemStat)>;

// The shared steps of the two replacements: compare, make the new entry under a
// temporary name, exchange it with the item, check what came out, remove it.
Status replaceByEntry(const Side& mineSide, const Side& keptSide, const char* what, const MakeEntry& make) {
    const ItemIdentity& item = mineSide.item;
    const ItemIdentity& kept = keptSide.item;
    const int dir = fdOf(mineSide.folder);
    auto refused = [&](std::errc code, const std::string& why) {
        return refuse(item.path, std::make_error_code(code), why);
    };
    if (item.kind != FileKind::Regular || kept.kind != FileKind::Regular)
        return refused(std::errc::invalid_argument, "cannot be replaced: only plain files are");
    if (item.identity == kept.identity)
        return refused(std::errc::file_exists, "is already the same file as " + kept.path);
    if (item.identity.device != kept.identity.device)
        return refused(std::errc::cross_device_link,
                       "other device: " + kept.path + " is on another file system");
    OpenedItem mine, theirs;
    if (std::string why = openRecorded(dir, mineSide.name, item, mine); !why.empty())
        return refused(std::errc::operation_not_permitted, "is left alone: " + why);
    if (std::string why = openRecorded(fdOf(keptSide.folder), keptSide.name, kept, theirs); !why.empty())
        return refused(std::errc::operation_not_permitted,
                       "is left alone: the copy that stays, " + kept.path + ", " + why);
    if (std::string why = compareContents(mine.fd, theirs.fd, item.size); !why.empty())
        return refused(std::errc::operation_not_permitted,
                       "is left alone: " + why + (why.back() == ' ' ? kept.path : std::string()));
    std::string temp;
    Status made;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = temporaryName(".orv-dedupe-");
        made = make(theirs.fd, temp, mine.st);
        if (made || made.failure().code != std::errc::file_exists) break;
    }
    if (!made)
        return refuse(item.path, made.failure().code,
                      std::string("cannot be ") + what + ": " + made.failure().message);
    auto discard = [&](std::errc code, const std::string& why) {
        unlinkat(dir, temp.c_str(), 0);
        return refused(code, why);
    };
    // The new entry holds the bytes compared only when kept did not change since.
    struct stat keptNow {
    }, entry{};
    if (fstat(theirs.fd, &keptNow) != 0 || !sameStamp(keptNow, theirs.st) ||
        fstatat(dir, temp.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        static_cast<std::uint64_t>(entry.st_size) != item.size)
        return discard(std::errc::operation_not_permitted, "is left alone: the copy that stays, " +
                                                               kept.path + ", changed while it was replaced");
    if (renameat2(dir, temp.c_str(), dir, mineSide.name.c_str(), RENAME_EXCHANGE) != 0) {
        int err = errno;
        return discard(std::errc(err), std::string("cannot be ") + what + ": " + sysError(err).message());
    }
    // What came out under temp must be the item as compared; otherwise it goes back.
    struct stat out {
    }, mineNow{};
    bool same = fstatat(dir, temp.c_str(), &out, AT_SYMLINK_NOFOLLOW) == 0 && fstat(mine.fd, &mineNow) == 0 &&
                sameStamp(out, mine.st) && sameStamp(mineNow, mine.st);
    if (!same) {
        if (renameat2(dir, temp.c_str(), dir, mineSide.name.c_str(), RENAME_EXCHANGE) != 0)
            return refused(std::errc::operation_not_permitted,
                           "changed while it was replaced; what was there is now " +
                               mineSide.folder.pathOf(temp));
        return discard(std::errc::operation_not_permitted, "is left alone: it changed while it was replaced");
    }
    if (unlinkat(dir, temp.c_str(), 0) != 0) {
        int err = errno;
        return refused(std::errc(err), std::string("was ") + what + " but its old file stays as " +
                                           mineSide.folder.pathOf(temp) + ": " + sysError(err).message());
    }
    (void)mineSide.folder.flush();
    return {};
}

} // namespace

Status VerifiedItem::replaceWithLinkTo(const VerifiedItem& kept) {
    const Side mine{folder_, name_, *item_}, theirs{kept.folder_, kept.name_, *kept.item_};
    return replaceByEntry(
        mine, theirs, "replaced by a hard link",
        [&](int, const std::string& temp, const struct stat&) -> Status {
            if (linkat(fdOf(kept.folder_), kept.name_.c_str(), fdOf(folder_), temp.c_str(), 0) != 0)
                return Failure{sysError(), sysError().message(), item_->path};
            // The name linked must still be the file compared, not one swapped in since.
            struct stat st {};
            if (fstatat(fdOf(folder_), temp.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
                !(FileIdentity{st.st_dev, st.st_ino} == kept.item_->identity)) {
                unlinkat(fdOf(folder_), temp.c_str(), 0);
                return Failure{std::make_error_code(std::errc::operation_not_permitted),
                               kept.item_->path + " was replaced by another file", item_->path};
            }
            return {};
        });
}

Status VerifiedItem::replaceWithCloneOf(const VerifiedItem& kept) {
    const Side mine{folder_, name_, *item_}, theirs{kept.folder_, kept.name_, *kept.item_};
    return replaceByEntry(
        mine, theirs, "replaced by a clone",
        [&](int keptFd, const std::string& temp, const struct stat& was) -> Status {
            int fd = openat(fdOf(folder_), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                            0600);
            if (fd < 0) return Failure{sysError(), sysError().message(), item_->path};
            auto fail = [&](int err, const std::string& why) -> Status {
                close(fd);
                unlinkat(fdOf(folder_), temp.c_str(), 0);
                return Failure{sysError(err), why, item_->path};
            };
            if (ioctl(fd, FICLONE, keptFd) != 0) {
                int err = errno;
                if (err == EOPNOTSUPP || err == ENOTTY || err == EINVAL || err == EXDEV || err == ENOSYS)
                    return fail(EOPNOTSUPP,
                                "not supported here: this file system makes no copy-on-write clones");
                return fail(err, sysError(err).message());
            }
            // The item's owner, permissions and times; an owner we may not give stays ours.
            if (fchown(fd, was.st_uid, was.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), was.st_gid);
            if (fchmod(fd, was.st_mode & 07777) != 0)
                return fail(errno, "its permissions cannot be set: " + sysError().message());
            const struct timespec times[2] = {was.st_atim, was.st_mtim};
            if (futimens(fd, times) != 0)
                return fail(errno, "its times cannot be set: " + sysError().message());
            if (fsync(fd) != 0) return fail(errno, sysError().message());
            close(fd);
            return {};
        });
}

bool canCloneIn(const Directory& folder) {
    int a = openat(fdOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (a < 0) return false;
    int b = openat(fdOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    bool can = b >= 0 && pwrite(a, "clone", 5, 0) == 5 && ioctl(b, FICLONE, a) == 0;
    if (b >= 0) close(b);
    close(a);
    return can;
}

Result<std::uint64_t> freeSpaceIn(const Directory& folder) {
    // Blocks written or let go just now count only once the file system has committed them.
    (void)syncfs(fdOf(folder));
    struct statvfs vfs {};
    if (fstatvfs(fdOf(folder), &vfs) != 0)
        return Failure{sysError(),
                       "Cannot read the free space of " + folder.path() + ": " + sysError().message(),
                       folder.path()};
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

Result<Directory> openFolderChain(const Directory& base, std::string_view relative, bool create) {
    std::vector<std::string> parts;
    if (!splitRelative(relative, parts))
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "\"" + std::string(relative) + "\" is not a folder below " + base.path()};
    posix::MountCheck baseMount = posix::mountOf(fdOf(base));
    struct stat baseStat {};
    fstat(fdOf(base), &baseStat);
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
        posix::MountCheck m = posix::mountOf(fdOf(*next));
        struct stat st {};
        if (fstat(fdOf(*next), &st) != 0 || st.st_dev != baseStat.st_dev || m.mountRoot ||
            (m.known && baseMount.known && m.id != baseMount.id))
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
    Status done = file->write(data);
    if (done) done = file->setPermissions(permissions);
    if (done) done = file->flush();
    if (done) done = file->close();
    if (done) done = folder.rename(temp, folder, name, true);
    if (!done) {
        (void)file->close();
        (void)folder.removeFile(temp);
        return done;
    }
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
    unsigned permissions = 0666 & ~currentUmask();
    if (auto old = dir->details(name); old && old->kind == FileKind::Regular) {
        struct stat st {};
        if (fstatat(fdOf(*dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            permissions = st.st_mode & 07777;
    } else if (old && old->kind != FileKind::Symlink) {
        return Failure{std::make_error_code(std::errc::file_exists), path + " exists and is not a file"};
    }
    return writeFileIn(*dir, name, data, permissions);
}

} // namespace platform
