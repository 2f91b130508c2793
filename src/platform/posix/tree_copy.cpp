/*
 * Copies an entry and everything under it to a new path, for moves to another file system.
 * copyTree lstat's the source and dispatches on its type; copyFolder lists a folder and calls
 * copyTree for each child, and copyFile copies the bytes of one file. Every entry is pushed to
 * created right after it is made, before any of its contents, so a caller can undo a partial copy.
 * New entries are created exclusively with owner-only modes, and the source's mode and times are
 * applied only after the contents are in place and flushed. renameNoReplace and syncFolder are the
 * other shared helpers.
 */
#include "platform/posix/tree_ops.h"

#include "platform/paths.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::posix {

namespace {

// This is the 256 KiB buffer for the read/write fallback. copy_file_range is asked for 16 times
// that, 4 MiB, per call.
constexpr std::size_t kBufferSize = 256 * 1024;

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// errno is read before building the message, and the result is always false so callers can write
// return fail(...).
bool fail(Failure& failure, const std::string& path, const std::string& what) {
    std::error_code error = lastError();
    failure = {error, what + ": " + error.message(), path};
    return false;
}

bool copyBytes(int in, int out) {
    // copy_file_range lets the kernel (or the file system) do the work; plain
    // reads take over where it is not supported between these two files.
    for (;;) {
        // The offsets are null, so both files' offsets advance. A return of 0 means the input is
        // exhausted.
        ssize_t n = copy_file_range(in, nullptr, out, nullptr, kBufferSize * 16, 0);
        if (n == 0) return true;
        if (n > 0) continue;
        if (errno == EINTR) continue;
        // These four errors mean the kernel cannot copy between this pair. Because the offsets
        // have already advanced past anything copied, the read loop below continues from there.
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return false;
        break;
    }
    std::vector<char> buffer(kBufferSize);
    for (;;) {
        ssize_t n = read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        // Handles short writes by writing the rest of each block until done.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buffer.data() + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            done += w;
        }
    }
}

bool copyFile(const std::string& from, const std::string& to, const struct stat& st, Failure& failure,
              std::vector<std::string>& created) {
    // O_NOFOLLOW makes the open fail if the source was swapped for a symlink after copyTree's
    // lstat.
    int in = open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) return fail(failure, from, "cannot be read");
    // O_EXCL never replaces anything, and 0600 keeps the contents private until fchmod sets the
    // real mode.
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        close(in);
        return fail(failure, to, "cannot be created");
    }
    created.push_back(to);
    bool ok = copyBytes(in, out);
    // The failure is recorded, but the code goes on so that both descriptors are still closed.
    if (!ok) fail(failure, to, "cannot be copied");
    close(in);
    if (ok) {
        if (fchown(out, st.st_uid, st.st_gid) != 0) {
            // Only the administrator may give files away; the copy stays the mover's.
        }
        const timespec times[2] = {st.st_atim, st.st_mtim};
        // fchmod comes after fchown because a change of owner can clear the set-id bits.
        if (fchmod(out, st.st_mode & 07777) != 0 || futimens(out, times) != 0)
            ok = fail(failure, to, "cannot keep the permissions and times");
        // The source goes once this returns: the copy must be on the disk by then.
        else if (fsync(out) != 0)
            ok = fail(failure, to, "cannot be written to the disk");
    }
    // A close error is reported only when nothing failed earlier, so the first cause wins.
    if (close(out) != 0 && ok) ok = fail(failure, to, "cannot be written");
    return ok;
}

bool copyFolder(const std::string& from, const std::string& to, const struct stat& st, Failure& failure,
                std::vector<std::string>& created) {
    // The folder is made 0700 while it is filled. The source's mode, which may forbid writing, is
    // applied only after all children exist.
    if (mkdir(to.c_str(), 0700) != 0) return fail(failure, to, "cannot be created");
    created.push_back(to);
    DIR* dir = opendir(from.c_str());
    if (!dir) return fail(failure, from, "cannot be listed");
    std::vector<std::string> names;
    // errno is cleared before each readdir, because a null result means either the end or an
    // error, and only errno tells them apart.
    errno = 0;
    while (dirent* e = readdir(dir)) {
        std::string_view name = e->d_name;
        // Names are gathered first and the stream is closed before recursing, so each level holds
        // no open folder during the copy.
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    bool listed = errno == 0;
    if (!listed) fail(failure, from, "cannot be listed");
    closedir(dir);
    if (!listed) return false;
    for (const std::string& name : names)
        if (!copyTree(joinPath(from, name), joinPath(to, name), failure, created)) return false;
    // Flushes the new children's names, and only then sets the times, since creating entries
    // changes the folder's own times.
    if (!syncFolder(to)) return fail(failure, to, "cannot be written to the disk");
    const timespec times[2] = {st.st_atim, st.st_mtim};
    if (chmod(to.c_str(), st.st_mode & 07777) != 0 || utimensat(AT_FDCWD, to.c_str(), times, 0) != 0)
        return fail(failure, to, "cannot keep the permissions and times");
    return true;
}

} // namespace

// EINVAL or ENOSYS means the flag is unsupported. The fallback treats any existing entry, even a
// dangling symlink, as taken before falling back to plain rename.
int renameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // File systems without RENAME_NOREPLACE: check, then rename.
    struct stat st {};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    return rename(from.c_str(), to.c_str());
}

bool syncFolder(const std::string& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // EINVAL from fsync on a folder counts as success.
    bool ok = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    close(fd);
    return ok;
}

bool copyTree(const std::string& from, const std::string& to, Failure& failure,
              std::vector<std::string>& created) {
    struct stat st {};
    if (lstat(from.c_str(), &st) != 0) return fail(failure, from, "cannot be read");
    const timespec times[2] = {st.st_atim, st.st_mtim};
    switch (st.st_mode & S_IFMT) {
    case S_IFREG:
        return copyFile(from, to, st, failure, created);
    case S_IFDIR:
        return copyFolder(from, to, st, failure, created);
    case S_IFLNK: {
        // The buffer is the larger of st_size and PATH_MAX, plus one, so a result that fills it is
        // detected as truncated. A link reporting st_size 0 still gets PATH_MAX + 1 bytes.
        std::vector<char> target(std::max<std::size_t>(static_cast<std::size_t>(st.st_size), PATH_MAX) + 1);
        ssize_t n = readlink(from.c_str(), target.data(), target.size());
        if (n < 0 || static_cast<std::size_t>(n) >= target.size())
            return fail(failure, from, "cannot be read");
        if (symlink(std::string(target.data(), static_cast<std::size_t>(n)).c_str(), to.c_str()) != 0)
            return fail(failure, to, "cannot be created");
        created.push_back(to);
        // Sets the times of the link itself, not its target. A failure here is ignored.
        utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return true;
    }
    case S_IFIFO:
        // The fifo is made with the source's permission bits, which the umask may narrow.
        if (mkfifo(to.c_str(), st.st_mode & 07777) != 0) return fail(failure, to, "cannot be created");
        created.push_back(to);
        utimensat(AT_FDCWD, to.c_str(), times, 0);
        return true;
    default:
        // errno is set so that fail reports EOPNOTSUPP as the error.
        errno = EOPNOTSUPP;
        return fail(failure, from, "is a device or socket and cannot be moved to another file system");
    }
}

} // namespace platform::posix
