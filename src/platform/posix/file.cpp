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

FileError failure(int err, const std::string& what, const std::string& path) {
    return {std::error_code(err, std::generic_category()),
            "Cannot " + what + " " + path + ": " + std::strerror(err) + "."};
}

bool fail(FileError& error, const std::string& what, const std::string& path, int err = errno) {
    error = failure(err, what, path);
    return false;
}

int flagsFor(OpenMode mode) {
    int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    switch (mode) {
    case OpenMode::Read:
        return flags | O_RDONLY;
    case OpenMode::ReadNamed:
        return (flags & ~O_NOFOLLOW) | O_RDONLY;
    case OpenMode::ReadWrite:
        return flags | O_RDWR;
    case OpenMode::CreateNew:
        return flags | O_RDWR | O_CREAT | O_EXCL;
    }
    return flags;
}

// Opens relative to dirfd (AT_FDCWD for a path) and keeps the handle only for a plain file.
std::intptr_t openRegular(int dirfd, const char* name, OpenMode mode, unsigned permissions,
                          const std::string& shown, FileError& error) {
    int fd = ::openat(dirfd, name, flagsFor(mode), static_cast<mode_t>(permissions));
    if (fd < 0) {
        int err = errno;
        // O_NOFOLLOW reports a final link as ELOOP: say what it is.
        if (err == ELOOP)
            error = {std::error_code(err, std::generic_category()),
                     "Cannot open " + shown + ": it is a symbolic link."};
        else if (err == EISDIR)
            error = {std::error_code(err, std::generic_category()),
                     "Cannot open " + shown + ": it is not a regular file."};
        else
            fail(error, mode == OpenMode::CreateNew ? "create" : "open", shown, err);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        fail(error, "open", shown);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        error = {std::make_error_code(std::errc::invalid_argument),
                 "Cannot open " + shown + ": it is not a regular file."};
        ::close(fd);
        return -1;
    }
    // Reads and writes must block normally; O_NONBLOCK only kept a FIFO from hanging the open.
    // The flags are known, so one call clears it (F_SETFL ignores the access mode).
    ::fcntl(fd, F_SETFL, flagsFor(mode) & ~O_NONBLOCK);
    return fd;
}

bool validName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool refuseName(FileError& error, std::string_view name, const std::string& folder) {
    error = {std::make_error_code(std::errc::invalid_argument),
             "Cannot use the name \"" + std::string(name) + "\" inside " + folder + "."};
    return false;
}

FileStatus statusFrom(const struct stat& st) {
    FileStatus s;
    s.identity = {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.linkCount = static_cast<std::uint64_t>(st.st_nlink);
    s.owner = static_cast<std::uint32_t>(st.st_uid);
    s.permissions = static_cast<std::uint32_t>(st.st_mode & 07777);
    s.lastWrite = FileTime(std::chrono::duration_cast<FileTime::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return s;
}

struct timespec toTimespec(FileTime time) {
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    struct timespec ts {};
    ts.tv_sec = static_cast<time_t>(ns / 1000000000);
    ts.tv_nsec = static_cast<long>(ns % 1000000000);
    if (ts.tv_nsec < 0) {
        ts.tv_nsec += 1000000000;
        --ts.tv_sec;
    }
    return ts;
}

std::string randomSuffix() {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string out(12, 'x');
    for (char& c : out)
        c = digits[generator() % (sizeof digits - 1)];
    return out;
}

} // namespace

// ---- File ----

int OwnedHandle::release() {
    int rc = 0;
    if (handle_ >= 0) rc = ::close(static_cast<int>(handle_));
    handle_ = -1;
    return rc;
}

File File::open(const std::string& path, OpenMode mode, FileError& error, unsigned permissions) {
    std::intptr_t fd = openRegular(AT_FDCWD, path.c_str(), mode, permissions, path, error);
    return fd < 0 ? File() : File(fd, path);
}

namespace {
// Repeats a read call until size bytes came or the file ended; -1 on failure (errno set).
template <class ReadCall> std::int64_t readFully(std::size_t size, ReadCall call) {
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

std::optional<std::size_t> File::readAt(std::uint64_t offset, void* buffer, std::size_t size,
                                        FileError& error) {
    auto* out = static_cast<char*>(buffer);
    int fd = static_cast<int>(handle_);
    std::int64_t got = readFully(size, [&](std::size_t done) {
        return ::pread(fd, out + done, size - done, static_cast<off_t>(offset + done));
    });
    if (got < 0) {
        fail(error, "read", path_);
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

bool File::readExactAt(std::uint64_t offset, void* buffer, std::size_t size, FileError& error) {
    auto got = readAt(offset, buffer, size, error);
    if (!got) return false;
    if (*got != size) {
        error = {std::make_error_code(std::errc::io_error), "Cannot read " + path_ + ": it ends early."};
        return false;
    }
    return true;
}

std::optional<std::size_t> File::read(void* buffer, std::size_t size, FileError& error) {
    auto* out = static_cast<char*>(buffer);
    int fd = static_cast<int>(handle_);
    std::int64_t got = readFully(size, [&](std::size_t done) { return ::read(fd, out + done, size - done); });
    if (got < 0) {
        fail(error, "read", path_);
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

bool File::writeAt(std::uint64_t offset, const void* data, std::size_t size, FileError& error) {
    const auto* in = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        ssize_t n =
            ::pwrite(static_cast<int>(handle_), in + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error, "write", path_);
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

bool File::write(const void* data, std::size_t size, FileError& error) {
    const auto* in = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(static_cast<int>(handle_), in, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error, "write", path_);
        }
        in += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool File::seek(std::uint64_t offset, FileError& error) {
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0)
        return fail(error, "seek in", path_);
    return true;
}

bool File::truncate(std::uint64_t size, FileError& error) {
    if (::ftruncate(static_cast<int>(handle_), static_cast<off_t>(size)) != 0)
        return fail(error, "resize", path_);
    return true;
}

std::optional<std::uint64_t> File::size(FileError& error) const {
    FileStatus s;
    if (!status(s, error)) return std::nullopt;
    return s.size;
}

bool File::status(FileStatus& out, FileError& error) const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) return fail(error, "read the details of", path_);
    out = statusFrom(st);
    return true;
}

std::optional<FileIdentity> File::identity(FileError& error) const {
    FileStatus s;
    if (!status(s, error)) return std::nullopt;
    return s.identity;
}

bool File::flush(FileError& error) {
    if (::fsync(static_cast<int>(handle_)) != 0) return fail(error, "write", path_);
    return true;
}

std::optional<std::vector<DataRange>> File::dataRanges(FileError& error) const {
    FileStatus s;
    if (!status(s, error)) return std::nullopt;
    const int fd = static_cast<int>(handle_);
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
    for (off_t at = 0; at < end;) {
        off_t data = ::lseek(fd, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // only a hole up to the end
            if (errno == EINVAL && at == 0) return std::vector<DataRange>{{0, s.size}};
            fail(error, "read the layout of", path_);
            return std::nullopt;
        }
        if (data >= end) break;
        off_t hole = ::lseek(fd, data, SEEK_HOLE);
        if (hole < 0) {
            fail(error, "read the layout of", path_);
            return std::nullopt;
        }
        hole = std::min(hole, end);
        out.push_back({static_cast<std::uint64_t>(data), static_cast<std::uint64_t>(hole - data)});
        at = hole;
    }
    return out;
}

std::optional<std::uint64_t> File::freeSpace(FileError& error) const {
    struct statvfs vfs {};
    if (::fstatvfs(static_cast<int>(handle_), &vfs) != 0) {
        fail(error, "read the free space for", path_);
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(vfs.f_bavail) * static_cast<std::uint64_t>(vfs.f_frsize);
}

bool File::setPermissions(unsigned permissions, FileError& error) {
    if (::fchmod(static_cast<int>(handle_), static_cast<mode_t>(permissions & 07777)) != 0)
        return fail(error, "set the permissions of", path_);
    return true;
}

bool File::setLastWrite(FileTime time, FileError& error) {
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = toTimespec(time);
    if (::futimens(static_cast<int>(handle_), times) != 0) return fail(error, "set the date of", path_);
    return true;
}

bool File::close(FileError& error) {
    if (handle_ < 0) return true;
    int rc = release();
    if (rc != 0 && errno != EINTR) return fail(error, "write", path_);
    return true;
}

// ---- Directory ----

namespace {
std::intptr_t openFolderAt(int dirfd, const char* name, bool follow, const std::string& shown,
                           FileError& error) {
    int fd = ::openat(dirfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
    if (fd < 0) {
        int err = errno;
        if (err == ELOOP || err == ENOTDIR) {
            struct stat st {};
            if (::fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
                error = {std::error_code(ELOOP, std::generic_category()),
                         "Cannot open the folder " + shown + ": it is a symbolic link."};
                return -1;
            }
        }
        fail(error, "open the folder", shown, err);
        return -1;
    }
    return fd;
}
} // namespace

Directory Directory::open(const std::string& path, FileError& error, bool followFinalLink) {
    std::intptr_t fd = openFolderAt(AT_FDCWD, path.c_str(), followFinalLink, path, error);
    return fd < 0 ? Directory() : Directory(fd, path);
}

std::string Directory::pathOf(std::string_view name) const {
    if (path_.empty() || path_.back() == '/') return path_ + std::string(name);
    return path_ + "/" + std::string(name);
}

Directory Directory::openFolder(std::string_view name, FileError& error) const {
    if (!validName(name)) {
        refuseName(error, name, path_);
        return {};
    }
    std::string n(name);
    std::intptr_t fd = openFolderAt(static_cast<int>(handle_), n.c_str(), false, pathOf(name), error);
    return fd < 0 ? Directory() : Directory(fd, pathOf(name));
}

bool Directory::makeFolder(std::string_view name, unsigned permissions, bool mayExist,
                           FileError& error) const {
    if (!validName(name)) return refuseName(error, name, path_);
    std::string n(name);
    if (::mkdirat(static_cast<int>(handle_), n.c_str(), static_cast<mode_t>(permissions)) == 0) return true;
    int err = errno;
    if (err == EEXIST && mayExist) {
        struct stat st {};
        if (::fstatat(static_cast<int>(handle_), n.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return true;
    }
    return fail(error, "create the folder", pathOf(name), err);
}

File Directory::openFile(std::string_view name, OpenMode mode, FileError& error, unsigned permissions) const {
    if (!validName(name)) {
        refuseName(error, name, path_);
        return {};
    }
    std::string n(name);
    std::string shown = pathOf(name);
    std::intptr_t fd = openRegular(static_cast<int>(handle_), n.c_str(), mode, permissions, shown, error);
    return fd < 0 ? File() : File(fd, shown);
}

File Directory::createTemporary(std::string_view prefix, std::string& name, FileError& error,
                                unsigned permissions) const {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = std::string(prefix) + randomSuffix();
        FileError tryError;
        File file = openFile(candidate, OpenMode::CreateNew, tryError, permissions);
        if (file) {
            name = candidate;
            return file;
        }
        if (tryError.code != std::errc::file_exists) {
            error = tryError;
            return {};
        }
    }
    fail(error, "create a temporary file in", path_, EEXIST);
    return {};
}

bool Directory::makeSymlink(std::string_view target, std::string_view name, FileError& error) const {
    if (!validName(name)) return refuseName(error, name, path_);
    std::string t(target), n(name);
    if (::symlinkat(t.c_str(), static_cast<int>(handle_), n.c_str()) != 0)
        return fail(error, "create the link", pathOf(name));
    return true;
}

std::optional<std::string> Directory::readSymlink(std::string_view name, FileError& error) const {
    if (!validName(name)) {
        refuseName(error, name, path_);
        return std::nullopt;
    }
    std::string n(name);
    std::string buffer(256, '\0');
    for (;;) {
        ssize_t got = ::readlinkat(static_cast<int>(handle_), n.c_str(), buffer.data(), buffer.size());
        if (got < 0) {
            fail(error, "read the link", pathOf(name));
            return std::nullopt;
        }
        if (static_cast<std::size_t>(got) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(got));
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

bool Directory::rename(std::string_view from, const Directory& toFolder, std::string_view to, bool replace,
                       FileError& error) const {
    if (!validName(from)) return refuseName(error, from, path_);
    if (!validName(to)) return refuseName(error, to, toFolder.path_);
    std::string f(from), t(to);
    int rc = ::renameat2(static_cast<int>(handle_), f.c_str(), static_cast<int>(toFolder.handle_), t.c_str(),
                         replace ? 0u : static_cast<unsigned>(RENAME_NOREPLACE));
    if (rc != 0 && !replace && (errno == EINVAL || errno == ENOSYS)) {
        // No RENAME_NOREPLACE on this file system: link + unlink never replaces either.
        rc = ::linkat(static_cast<int>(handle_), f.c_str(), static_cast<int>(toFolder.handle_), t.c_str(), 0);
        if (rc == 0) ::unlinkat(static_cast<int>(handle_), f.c_str(), 0);
    }
    if (rc != 0) return fail(error, "rename " + pathOf(from) + " to", toFolder.pathOf(to));
    return true;
}

bool Directory::removeFile(std::string_view name, FileError& error) const {
    if (!validName(name)) return refuseName(error, name, path_);
    std::string n(name);
    if (::unlinkat(static_cast<int>(handle_), n.c_str(), 0) != 0) return fail(error, "delete", pathOf(name));
    return true;
}

bool Directory::removeFolder(std::string_view name, FileError& error) const {
    if (!validName(name)) return refuseName(error, name, path_);
    std::string n(name);
    if (::unlinkat(static_cast<int>(handle_), n.c_str(), AT_REMOVEDIR) != 0)
        return fail(error, "delete the folder", pathOf(name));
    return true;
}

std::optional<FileDetails> Directory::details(std::string_view name, FileError& error) const {
    if (!validName(name)) {
        refuseName(error, name, path_);
        return std::nullopt;
    }
    std::string n(name);
    std::error_code code;
    auto out = fileDetailsAt(static_cast<int>(handle_), n.c_str(), n.c_str(), code, false);
    if (!out) error = failure(code.value() ? code.value() : ENOENT, "read the details of", pathOf(name));
    return out;
}

std::optional<FileIdentity> Directory::identity(FileError& error) const {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        fail(error, "read the details of", path_);
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

bool Directory::setLastWrite(std::string_view name, FileTime time, FileError& error) const {
    if (!validName(name)) return refuseName(error, name, path_);
    std::string n(name);
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = toTimespec(time);
    if (::utimensat(static_cast<int>(handle_), n.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
        return fail(error, "set the date of", pathOf(name));
    return true;
}

bool Directory::flush(FileError& error) const {
    if (::fsync(static_cast<int>(handle_)) != 0 && errno != EINVAL) return fail(error, "write", path_);
    return true;
}

std::optional<FileIdentity> identityOf(const std::string& path, bool followLinks, FileError& error) {
    struct stat st {};
    int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) {
        fail(error, "read the details of", path);
        return std::nullopt;
    }
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

} // namespace platform
