/*
 * Gives File and Directory objects over POSIX descriptors, and reports each failure as a Failure
 * whose text is "Cannot <what> <path>: <reason>." Opening refuses a final symbolic link unless
 * asked to follow it, and keeps a handle only for a plain file or a folder. A Directory acts on
 * single-component names through the *at calls on its own descriptor, so each name is looked up in
 * the folder that was opened rather than by a path string. The path carried by each object is used
 * only to build messages.
 */
#include "platform/file.h"
#include "platform/posix/fd_calls.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

Failure fail(const std::string& what, const std::string& path, int err = errno) {
    return systemFailure(what, path, err);
}

int flagsFor(OpenMode mode) {
    // O_NOCTTY stops a terminal from becoming the controlling terminal, and O_NONBLOCK stops
    // opening a FIFO from waiting for a writer.
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case OpenMode::Read:
        return flags | O_RDONLY;
    case OpenMode::ReadNamed:
        // ReadNamed is the one mode that follows a final symbolic link.
        return (flags & ~O_NOFOLLOW) | O_RDONLY;
    case OpenMode::ReadWrite:
        return flags | O_RDWR;
    case OpenMode::CreateNew:
        // O_EXCL only ever makes a new plain file: there is no FIFO to keep from hanging.
        return (flags & ~O_NONBLOCK) | O_RDWR | O_CREAT | O_EXCL;
    }
    // Reached only for a value outside the listed modes.
    return flags;
}

// Opens relative to dirfd (AT_FDCWD for a path) and keeps the handle only for a plain file.
Result<std::intptr_t> openRegular(int dirfd, const char* name, OpenMode mode, unsigned permissions,
                                  const std::string& shown) {
    // The permissions take effect only when O_CREAT makes a new file.
    int fd = ::openat(dirfd, name, flagsFor(mode), static_cast<mode_t>(permissions));
    if (fd < 0) {
        int err = errno;
        // O_NOFOLLOW reports a final link as ELOOP: say what it is.
        if (err == ELOOP)
            return Failure{std::error_code(err, std::generic_category()),
                           "Cannot open " + shown + ": it is a symbolic link."};
        // Opening a folder for writing reports EISDIR.
        if (err == EISDIR)
            return Failure{std::error_code(err, std::generic_category()),
                           "Cannot open " + shown + ": it is not a regular file."};
        // Example: a clash in CreateNew gives "Cannot create /tmp/a: File exists."
        return fail(mode == OpenMode::CreateNew ? "create" : "open", shown, err);
    }
    if (mode == OpenMode::CreateNew) return std::intptr_t(fd); // made just now: a plain file, flags as asked
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Built before close, so close cannot change the errno it reports.
        Failure failed = fail("open", shown);
        ::close(fd);
        return failed;
    }
    // FIFOs, devices, sockets and folders that opened read-only are closed and refused here.
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure{std::make_error_code(std::errc::invalid_argument),
                       "Cannot open " + shown + ": it is not a regular file."};
    }
    // Reads and writes must block normally; O_NONBLOCK only kept a FIFO from hanging the open.
    // The flags are known, so one call clears it (F_SETFL ignores the access mode).
    ::fcntl(fd, F_SETFL, flagsFor(mode) & ~O_NONBLOCK);
    return std::intptr_t(fd);
}

// Accepts exactly one path component: "", ".", "..", "a/b" and names with a NUL byte are refused,
// since a NUL would end the C string early and name a different entry.
bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

Failure refuseName(std::string_view name, const std::string& folder) {
    return {std::make_error_code(std::errc::invalid_argument),
            "Cannot use the name \"" + std::string(name) + "\" inside " + folder + "."};
}

FileStatus statusFrom(const struct stat& st) {
    FileStatus s;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    s.owner = static_cast<std::uint32_t>(st.st_uid);
    // Keeps the rwx, setuid, setgid and sticky bits and drops the file-type bits.
    s.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    s.lastWrite = FileTime(std::chrono::duration_cast<FileTime::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return s;
}

struct timespec toTimespec(FileTime time) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    struct timespec ts {};
    // Division truncates toward zero, so a negative time leaves tv_nsec negative; for -1.5 s,
    // -1500000000 ns gives -1 s and -500000000 ns, which is normalised to -2 s and 500000000 ns.
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ts;
}

std::string randomSuffix() {
    // One generator per thread, seeded once, so threads share no generator state.
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(12, 'x');
    for (char& c : out)
        c = digits[generator() % (sizeof digits - 1)];
    return out;
}

} // namespace

Failure systemFailure(const std::string& what, const std::string& path, int err) {
    return {std::error_code(err, std::generic_category()),
            "Cannot " + what + " " + path + ": " + std::strerror(err) + "."};
}

// ---- File ----

int OwnedHandle::release() {
    int rc = 0;
    // handle_ becomes -1 whatever close returns, so a second release closes nothing and returns 0.
    if (handle_ >= 0) rc = ::close(static_cast<int>(handle_));
    handle_ = -1;
    return rc;
}

Result<File> File::open(const std::string& path, OpenMode mode, unsigned permissions) {
    // AT_FDCWD resolves a relative path against the current directory.
    auto fd = openRegular(AT_FDCWD, path.c_str(), mode, permissions, path);
    if (!fd) return fd.failure();
    return File(*fd, path);
}

namespace {
// Repeats a read call until size bytes came or the file ended; -1 on failure (errno set).
template <class ReadCall> std::int64_t readFully(std::size_t size, ReadCall call) {
    // call gets the count already read, so each retry continues after it; EINTR retries, and 0
    // means end of file, so asking for 100 bytes with reads of 60 then 0 returns 60.
    std::size_t got = 0;
    while (got < size) {
        ssize_t n = call(got);
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}
} // namespace

Result<std::size_t> File::readAt(std::uint64_t offset, void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    int fd = static_cast<int>(handle_);
    std::int64_t got = readFully(size, [&](std::size_t done) {
        // pread leaves the file position used by read and write untouched.
        return ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    });
    if (got < 0) return fail("read", path_);
    return static_cast<std::size_t>(got);
}

Status File::readExactAt(std::uint64_t offset, void* buffer, std::size_t size) {
    auto got = readAt(offset, buffer, size);
    if (!got) return got.failure();
    // A short count, such as the end of file arriving before size bytes, becomes an io_error
    // failure.
    if (*got != size)
        return Failure{std::make_error_code(std::errc::io_error),
                       "Cannot read " + path_ + ": it ends early."};
    return {};
}

Result<std::size_t> File::read(void* buffer, std::size_t size) {
    auto* out = static_cast<char*>(buffer);
    int fd = static_cast<int>(handle_);
    // Reads from and advances the shared file position.
    std::int64_t got = readFully(size, [&](std::size_t done) { return ::read(fd, out + done, size - done); });
    if (got < 0) return fail("read", path_);
    return static_cast<std::size_t>(got);
}

Status File::writeAt(std::uint64_t offset, const void* data, std::size_t size) {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    // Loops because pwrite may write fewer bytes than asked; EINTR retries.
    while (done < size) {
        ssize_t n =
            ::pwrite(static_cast<int>(handle_), in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", path_);
        }
        done += static_cast<std::size_t>(n);
    }
    return {};
}

Status File::write(const void* data, std::size_t size) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        // Writes at the current position and advances it; partial writes continue from where they
        // stopped.
        ssize_t n = ::write(static_cast<int>(handle_), in, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write", path_);
        }
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return {};
}

Status File::seek(std::uint64_t offset) {
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail("seek in", path_);
    return {};
}

Status File::truncate(std::uint64_t size) {
    // Shrinks the file, or extends it to size.
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0) return fail("resize", path_);
    return {};
}

Result<std::uint64_t> File::size() const {
    auto s = status();
    if (!s) return s.failure();
    return s->size;
}

Result<FileStatus> File::status() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return fail("read the details of", path_);
    return statusFrom(st);
}

Result<FileIdentity> File::identity() const {
    auto s = status();
    if (!s) return s.failure();
    return s->identity;
}

Status File::flush() {
    // fsync pushes the data to storage; its failure is reported as a failed write.
    if (::fsync(static_cast<int>(handle_)) != 0) return fail("write", path_);
    return {};
}

Result<std::vector<DataRange>> File::dataRanges() const {
    auto st = status();
    if (!st) return st.failure();
    const FileStatus& s = *st;
    const int fd = static_cast<int>(handle_);
    // Taken from fstat once, so the walk stops at the size seen here even if the file grows during
    // it.
    const auto end = static_cast<off_t>(s.size);
    // Seeking for data moves the position that read() and write() use: put it back after.
    struct KeepPosition {
        int fd;
        off_t at;
        ~KeepPosition() {
            if (at >= 0) ::lseek(fd, at, SEEK_SET);
        }
    } keep{fd, ::lseek(fd, 0, SEEK_CUR)};
    std::vector<DataRange> out;
    // Alternates SEEK_DATA and SEEK_HOLE; for a 3 MiB file with a hole from 1 MiB to 2 MiB, it
    // finds {0, 1 MiB}, then {2 MiB, 1 MiB}, where the hole lookup stops at the end.
    for (off_t at = 0; at < end;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // only a hole up to the end
            // EINVAL on the first lookup means the file system cannot report holes, so the whole
            // file counts as data.
            if (errno == EINVAL && at == 0) return std::vector<DataRange>{{0, s.size}};
            return fail("read the layout of", path_);
        }
        if (data >= end) break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) return fail("read the layout of", path_);
        // Clamped to the size read earlier in case the file grew since.
        hole = std::min(hole, end);
        out.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
        at = hole;
    }
    return out;
}

Result<std::uint64_t> File::freeSpace() const {
    struct statvfs vfs {};
    if (::fstatvfs(static_cast<int>(handle_), &vfs) != 0) return fail("read the free space for", path_);
    // Blocks free to unprivileged users times the fragment size; for example 1000 blocks of 4096
    // bytes give 4096000.
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

Status File::setPermissions(unsigned permissions) {
    if (::fchmod(static_cast<int>(handle_), static_cast<mode_t>(permissions & 07777)) != 0)
        return fail("set the permissions of", path_);
    return {};
}

Status File::setLastWrite(FileTime time) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT leaves the access time as it is; only the modification time changes.
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = toTimespec(time);
    if (::futimens(static_cast<int>(handle_), times) != 0) return fail("set the date of", path_);
    return {};
}

Status File::close() {
    if (handle_ < 0) return {};
    int rc = release();
    // EINTR is not reported, and handle_ is already -1, so there is no second close.
    if (rc != 0 && errno != EINTR) return fail("write", path_);
    return {};
}

// ---- Directory ----

namespace {
Result<std::intptr_t> openFolderAt(int dirfd, const char* name, bool follow, const std::string& shown) {
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        int err = errno;
        // With O_NOFOLLOW and O_DIRECTORY, a final link can show up as either error, so the entry
        // itself is checked to report a link as a link.
        if (err == ELOOP || err == ENOTDIR) {
            struct stat st {};
            if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                return Failure{std::error_code(ELOOP, std::generic_category()),
                               "Cannot open the folder " + shown + ": it is a symbolic link."};
        }
        return fail("open the folder", shown, err);
    }
    return std::intptr_t(fd);
}
} // namespace

Result<Directory> Directory::open(const std::string& path, bool followFinalLink) {
    auto fd = openFolderAt(AT_FDCWD, path.c_str(), followFinalLink, path);
    if (!fd) return fd.failure();
    return Directory(*fd, path);
}

std::string Directory::pathOf(std::string_view name) const {
    // For display only: "/tmp" and "a" give "/tmp/a", "/" and "a" give "/a", and an empty path
    // gives just the name.
    if (path_.empty() || path_.back() == '/') return path_ + std::string(name);
    return path_ + "/" + std::string(name);
}

Result<Directory> Directory::openFolder(std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    // Never follows a final link inside the folder.
    auto fd = openFolderAt(static_cast<int>(handle_), n.c_str(), false, pathOf(name));
    if (!fd) return fd.failure();
    return Directory(*fd, pathOf(name));
}

Status Directory::makeFolder(std::string_view name, unsigned permissions, bool mayExist) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    if (::mkdirat(static_cast<int>(handle_), n.c_str(), static_cast<mode_t>(permissions)) == 0) return {};
    // Saved before fstatat can change errno, so the message gives the mkdirat reason.
    int err = errno;
    if (err == EEXIST && mayExist) {
        struct stat st {};
        // mayExist accepts only a real folder, not a file or a link to a folder.
        if (::fstatat(static_cast<int>(handle_), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return {};
    }
    return fail("create the folder", pathOf(name), err);
}

Result<File> Directory::openFile(std::string_view name, OpenMode mode, unsigned permissions) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    std::string shown = pathOf(name);
    auto fd = openRegular(static_cast<int>(handle_), n.c_str(), mode, permissions, shown);
    if (!fd) return fd.failure();
    return File(*fd, shown);
}

Result<File> Directory::createTemporary(std::string_view prefix, std::string& name,
                                        unsigned permissions) const {
    // Up to 100 random names; only a name clash retries, and any other failure returns at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = std::string(prefix) + randomSuffix();
        auto file = openFile(candidate, OpenMode::CreateNew, permissions);
        if (file) {
            name = candidate;
            return file;
        }
        if (file.failure().code != std::errc::file_exists) return file.failure();
    }
    return fail("create a temporary file in", path_, EEXIST);
}

Status Directory::makeSymlink(std::string_view target, std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    // The target is stored as given; only the link's name is checked.
    std::string t(target), n(name);
    if (::symlinkat(t.c_str(), static_cast<int>(handle_), n.c_str()) != 0)
        return fail("create the link", pathOf(name));
    return {};
}

Result<std::string> Directory::readSymlink(std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    std::string buffer(256, '\0');
    for (;;) {
        // readlinkat neither adds a NUL nor reports truncation, so a result that fills the buffer
        // may be cut short.
        ssize_t got = ::readlinkat(static_cast<int>(handle_), n.c_str(), buffer.data(), buffer.size());
        if (got < 0) return fail("read the link", pathOf(name));
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        // Doubles the buffer (256, 512, 1024, ...) until the link fits with room to spare.
        buffer.resize(buffer.size() * 2);
    }
}

Status Directory::rename(std::string_view from, const Directory& toFolder, std::string_view to,
                         bool replace) const {
    if (!validName(from)) return refuseName(from, path_);
    if (!validName(to)) return refuseName(to, toFolder.path_);
    std::string f(from), t(to);
    int rc = ::renameat2(static_cast<int>(handle_), f.c_str(), static_cast<int>(toFolder.handle_), t.c_str(),
                         replace ? 0u : static_cast<unsigned>(RENAME_NOREPLACE));
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // No RENAME_NOREPLACE on this file system: link + unlink never replaces either.
        rc = ::linkat(static_cast<int>(handle_), f.c_str(), static_cast<int>(toFolder.handle_), t.c_str(), 0);
        if (rc == 0) ::unlinkat(static_cast<int>(handle_), f.c_str(), 0);
    }
    // Example: "Cannot rename /a/x to /b/y: File exists."
    if (rc != 0) return fail("rename " + pathOf(from) + " to", toFolder.pathOf(to));
    return {};
}

Status Directory::removeFile(std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    // Without AT_REMOVEDIR, unlinkat refuses folders.
    if (::unlinkat(static_cast<int>(handle_), n.c_str(), 0) != 0) return fail("delete", pathOf(name));
    return {};
}

Status Directory::removeFolder(std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    // AT_REMOVEDIR removes only an empty folder.
    if (::unlinkat(static_cast<int>(handle_), n.c_str(), AT_REMOVEDIR) != 0)
        return fail("delete the folder", pathOf(name));
    return {};
}

Result<FileDetails> Directory::details(std::string_view name) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    // false skips the birth time, so the cheaper fstatat is used.
    auto out = fileDetailsAt(static_cast<int>(handle_), n.c_str(), n.c_str(), false);
    if (!out) {
        int code = out.failure().code.value();
        // The message is built here with the full path; a code of 0 becomes ENOENT so the text
        // still gives a reason.
        return fail("read the details of", pathOf(name), code ? code : ENOENT);
    }
    return out;
}

Result<FileIdentity> Directory::identity() const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return fail("read the details of", path_);
    // Device and inode together tell whether two handles refer to the same folder.
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

Status Directory::setLastWrite(std::string_view name, FileTime time) const {
    if (!validName(name)) return refuseName(name, path_);
    std::string n(name);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = toTimespec(time);
    // AT_SYMLINK_NOFOLLOW dates a symbolic link itself, not its target.
    if (::utimensat(static_cast<int>(handle_), n.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail("set the date of", pathOf(name));
    return {};
}

Status Directory::flush() const {
    // Syncing the folder makes its entries durable; EINVAL, from file systems that cannot sync a
    // folder, is ignored.
    if (::fsync(static_cast<int>(handle_)) != 0 && errno != EINVAL) return fail("write", path_);
    return {};
}

Result<FileIdentity> identityOf(const std::string& path, bool followLinks) {
    struct stat st {};
    // stat reports a link's target, lstat the link itself.
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return fail("read the details of", path);
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace platform
