/*
 * Linux back end for actions on entries named relative to open Directory handles: mount identity,
 * trashing, tree removal, permission choice, hard links, copy-on-write clones, atomic exchange and
 * free space. Each call passes the folder's native descriptor to an at-style system call, so names
 * resolve inside that folder rather than through a path string. System errors become Failure
 * values with generic-category codes.
 */
#include "platform/item_action.h"

#include "platform/item_action_backend.h"
#include "platform/posix/trash.h"
#include "platform/posix/tree_ops.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

// The default argument reads errno at the call, so this must run before any other system call can
// change errno.
std::error_code sysError(int err = errno) {
    return {err, std::generic_category()};
}

int fdOf(const Directory& d) {
    return static_cast<int>(d.nativeHandle());
}

int fdOf(const File& f) {
    return static_cast<int>(f.nativeHandle());
}

backend::Mount fromCheck(const posix::MountCheck& m) {
    return {m.id, m.known, m.mountRoot};
}

} // namespace

namespace backend {

Mount mountOf(const Directory& folder) {
    return fromCheck(posix::mountOf(fdOf(folder)));
}

// statx neither follows a symlink nor triggers an automount. id and known are set only when the
// kernel filled STATX_MNT_ID, and isRoot needs the attribute both supported and set. On failure a
// default Mount is returned.
Mount mountOfEntry(const Directory& folder, const std::string& name) {
    Mount m;
    struct statx stx {};
    if (statx(fdOf(folder), name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_MNT_ID, &stx) == 0) {
        if (stx.stx_mask & STATX_MNT_ID) m.id = stx.stx_mnt_id, m.known = true;
        m.isRoot =
            (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }
    return m;
}

std::string realFolderPath(const std::string& folder, Failure& error) {
    // realpath allocates the result when given nullptr; it is copied into a string and then freed.
    char* resolved = realpath(folder.c_str(), nullptr);
    if (!resolved) {
        // On failure error is filled in and an empty string is returned, so callers must check
        // error.
        error = Failure{sysError(), sysError().message()};
        return {};
    }
    std::string real = resolved;
    std::free(resolved);
    return real;
}

Status trashEntry(const Directory& folder, const std::string& name, const std::string& shown) {
    return trash::trashAt(fdOf(folder), name, shown, trash::defaultPlaces(), nullptr);
}

Status removeTreeEntry(const Directory& folder, const std::string& name, const std::string& shown) {
    return posix::removeTreeAt(fdOf(folder), name, shown);
}

// With old details, the result is the existing entry's mode limited to its permission bits.
// Otherwise, or when fstatat fails, it is 0666 minus the umask, so a umask of 022 gives 0644.
unsigned permissionsFor(const Directory& folder, const std::string& name, const FileDetails* old) {
    struct stat st {};
    if (old && fstatat(fdOf(folder), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return st.st_mode & 07777;
    // The only way to read the umask is to set it; the suite sets it nowhere else.
    mode_t mask = umask(022);
    umask(mask);
    return 0666 & ~mask;
}

Status linkEntry(const File&, const Directory& keptFolder, const std::string& keptName,
                 const Directory& folder, const std::string& temp) {
    // Flags 0 means a symlink named keptName is linked itself, not followed. linkat fails if temp
    // already exists.
    if (linkat(fdOf(keptFolder), keptName.c_str(), fdOf(folder), temp.c_str(), 0) != 0)
        return Failure{sysError(), sysError().message()};
    return {};
}

// Creates temp exclusively, clones kept's data into it with FICLONE, then copies mine's owner,
// mode and times and syncs the file. Any failure after creation closes and unlinks temp, so no
// partial file stays behind.
Status cloneEntry(const File& kept, const File& mine, const Directory& folder, const std::string& temp) {
    struct stat was {};
    if (fstat(fdOf(mine), &was) != 0) return Failure{sysError(), sysError().message()};
    int fd = openat(fdOf(folder), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return Failure{sysError(), sysError().message()};
    auto fail = [&](int err, const std::string& why) -> Status {
        close(fd);
        unlinkat(fdOf(folder), temp.c_str(), 0);
        return Failure{sysError(err), why};
    };
    if (ioctl(fd, FICLONE, fdOf(kept)) != 0) {
        int err = errno;
        // All of these collapse into EOPNOTSUPP so callers get one "no clone" answer; EXDEV, for
        // example, comes from the two files being on different file systems.
        if (err == EOPNOTSUPP || err == ENOTTY || err == EINVAL || err == EXDEV || err == ENOSYS)
            return fail(EOPNOTSUPP, "not supported here: this file system makes no copy-on-write clones");
        return fail(err, sysError(err).message());
    }
    // The item's owner, permissions and times; an owner we may not give stays ours.
    if (fchown(fd, was.st_uid, was.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), was.st_gid);
    if (fchmod(fd, was.st_mode & 07777) != 0)
        return fail(errno, "its permissions cannot be set: " + sysError().message());
    // futimens takes access time then modification time in that order.
    const struct timespec times[2] = {was.st_atim, was.st_mtim};
    if (futimens(fd, times) != 0) return fail(errno, "its times cannot be set: " + sysError().message());
    // The data and attributes must reach disk before success is reported.
    if (fsync(fd) != 0) return fail(errno, sysError().message());
    close(fd);
    return {};
}

Status exchangeEntries(const Directory& folder, const std::string& a, const std::string& b) {
    // RENAME_EXCHANGE swaps the two names atomically, and both names must already exist.
    if (renameat2(fdOf(folder), a.c_str(), fdOf(folder), b.c_str(), RENAME_EXCHANGE) != 0)
        return Failure{sysError(), sysError().message()};
    return {};
}

} // namespace backend

bool canCloneIn(const Directory& folder) {
    // O_TMPFILE files have no name and vanish on close, so the probe leaves nothing in the folder.
    // Without O_TMPFILE support the answer is false.
    int a = openat(fdOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (a < 0) return false;
    int b = openat(fdOf(folder), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Five bytes are written so that the clone copies real data from a into b.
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
    // f_bavail counts blocks free to unprivileged users, so 1000 blocks of 4096 bytes give
    // 4,096,000 bytes.
    return static_cast<std::uint64_t>(vfs.f_bavail) * vfs.f_frsize;
}

} // namespace platform
