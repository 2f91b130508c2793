/*
 * Lists and opens folders through their descriptors, reads regular files, and classifies
 * characters for name matching. FolderReader keeps one open directory descriptor with its device
 * number and path. open or openChild sets that descriptor, readAll lists names and kinds through
 * it, and details and RegularFileReader::openIn resolve names relative to it. openChild will not
 * enter a pseudo file system or a system mount on another device unless asked. RegularFileReader
 * accepts only regular files and records their size and offset, and lowerChar and isLetterOrDigit
 * handle ASCII directly and other code points through a fixed UTF-8 locale.
 */
#include "platform/folder_reader.h"
#include "platform/posix/fd_calls.h"

#include "platform/posix/tree_ops.h"
#include "platform/walker.h"

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <cwctype>
#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace platform {

namespace {

// Kernel file systems with nothing a person stores (magic numbers from linux/magic.h).
constexpr unsigned long kPseudoMagics[] = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x1cd1,     // devpts
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x73636673, // securityfs
    0x6165676c, // pstore
    0xcafe4a11, // bpf
    0x62656570, // configfs
    0x65735543, // fusectl
    0x19800202, // mqueue
    0x42494e4d, // binfmt_misc
    0x958458f6, // hugetlbfs
    0x0187,     // autofs
    0xde5e81e4, // efivarfs
    0xf97cff8c, // selinuxfs
    0x6e736673, // nsfs
};

// Mounts below "/" that hold devices and run-time state, whatever their type.
bool isSystemMountPath(std::string_view path) {
    // Trailing slashes are trimmed but a lone "/" is kept, so "/proc/" and "/proc//" both become
    // "/proc".
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    // Only these exact paths count, so "/proc/1" and "/sysdata" are not system mounts.
    return path == "/proc" || path == "/sys" || path == "/dev" || path == "/run";
}

// DT_UNKNOWN, which some file systems report for every entry, and any unlisted value give
// FileKind::Unknown, so callers must stat such entries to learn their kind.
FileKind kindFromDirent(unsigned char type) {
    switch (type) {
    case DT_REG:
        return FileKind::Regular;
    case DT_DIR:
        return FileKind::Directory;
    case DT_LNK:
        return FileKind::Symlink;
    case DT_FIFO:
        return FileKind::Fifo;
    case DT_SOCK:
        return FileKind::Socket;
    case DT_CHR:
        return FileKind::CharDevice;
    case DT_BLK:
        return FileKind::BlockDevice;
    default:
        return FileKind::Unknown;
    }
}

// A UTF-8 C locale independent of the process's own, so the answers do not
// change with LANG; without one, only ASCII letters are known.
locale_t utf8Locale() {
    // The static is initialised once, safely across threads, on the first call. The first name
    // newlocale accepts wins, and the locale is kept for the life of the process.
    static locale_t loc = [] {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if (locale_t l = newlocale(LC_CTYPE_MASK, name, locale_t(0))) return l;
        // locale_t(0) tells callers that no UTF-8 locale exists, and they then fall back to ASCII.
        return locale_t(0);
    }();
    return loc;
}

} // namespace

// If fstatfs fails the answer is false, so an unreadable file system is treated as an ordinary
// one.
bool isPseudoFileSystem(int fd) {
    struct statfs sfs {};
    if (fstatfs(fd, &sfs) != 0) return false;
    // The value is masked to 32 bits so that a sign-extended f_type, such as a negative 32-bit
    // value widened to 64 bits, still equals constants like 0xcafe4a11.
    auto magic = static_cast<unsigned long>(sfs.f_type) & 0xffffffffUL;
    return std::find(std::begin(kPseudoMagics), std::end(kPseudoMagics), magic) != std::end(kPseudoMagics);
}

// Returns 0 both when no folder is open and when the mount id cannot be learnt, so 0 means
// unknown.
std::uint64_t FolderReader::mountId() const {
    if (fd_ < 0) return 0;
    posix::MountCheck m = posix::mountOf(fd_);
    return m.known ? m.id : 0;
}

// Setting fd_ back to -1 makes repeated calls harmless, which is why open and openChild can call
// close first.
void FolderReader::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// O_DIRECTORY makes anything but a folder fail with ENOTDIR, and O_NONBLOCK keeps the open from
// blocking. Without followLink, a symlink as the last path part fails with ELOOP.
Status FolderReader::open(const std::string& path, bool followLink) {
    close();
    fd_ =
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (followLink ? 0 : O_NOFOLLOW));
    if (fd_ < 0) return systemFailure("open the folder", path);
    struct stat st {};
    // The device is 0 when fstat fails; openChild compares each child's device against this value.
    device_ = fstat(fd_, &st) == 0 ? st.st_dev : 0;
    path_ = path;
    return {};
}

// A child that vanished, is a symlink or is no folder (ENOENT, ELOOP, ENOTDIR) returns success
// with fd_ left at -1, so callers must not assume the reader is open afterwards. Other errors
// return a failure.
Status FolderReader::openChild(const FolderReader& parent, const std::string& name,
                               const std::string& fullPath, bool enterPseudoFileSystems) {
    close();
    int fd = openat(parent.fd_, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno != ENOENT && errno != ELOOP && errno != ENOTDIR)
            return systemFailure("open the folder", fullPath);
        return {};
    }
    struct stat st {};
    // If fstat fails, the parent's device is used, which counts as no mount crossing, so the
    // pseudo-file-system check is then skipped.
    std::uint64_t device = fstat(fd, &st) == 0 ? st.st_dev : parent.device_;
    // The test runs only when the device changes, that is at a mount point. The mount is then
    // refused if either its magic number or its path marks it as system.
    if (!enterPseudoFileSystems && device != parent.device_ &&
        (isPseudoFileSystem(fd) || isSystemMountPath(fullPath))) {
        ::close(fd);
        return {};
    }
    fd_ = fd;
    device_ = device;
    path_ = fullPath;
    return {};
}

// Appends every entry except "." and ".." to out and does not clear out first. On Linux it reads
// raw getdents64 records into a per-thread 64 KiB buffer until the call returns 0.
Status FolderReader::readAll(std::vector<FolderItem>& out) {
#ifdef __linux__
    // The folder's own descriptor read directly: fdopendir would cost a
    // duplicate, a stat and two fcntl calls per folder, a third of a name search.
    if (lseek(fd_, 0, SEEK_SET) != 0) return systemFailure("read the folder", path_);
    // thread_local gives each thread its own buffer, so readers on different threads do not
    // overwrite each other's records.
    static thread_local char buffer[64 * 1024];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd_, buffer, sizeof buffer);
        if (n == 0) return {};
        if (n < 0) {
            // A call interrupted by a signal is retried rather than reported.
            if (errno == EINTR) continue;
            return systemFailure("read the folder", path_);
        }
        // Each record: inode (8 bytes), offset (8), record length (2), type (1), name.
        for (long at = 0; at < n;) {
            unsigned short length = 0;
            // memcpy reads the 16-bit length, which need not be aligned within the buffer.
            std::memcpy(&length, buffer + at + 16, sizeof length);
            // Twenty bytes is the 19-byte header plus the name's terminating zero. A shorter
            // record, or one running past the n bytes read, stops the listing with EIO instead of
            // reading out of bounds.
            if (length < 20 || at + length > n) return systemFailure("read the folder", path_, EIO);
            const auto type = static_cast<unsigned char>(buffer[at + 18]);
            const char* name = buffer + at + 19;
            // The record length includes padding, so at always lands on the start of the next
            // record.
            at += length;
            // Exactly "." and ".." are skipped; a name such as "..x" is kept.
            if (!(name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))))
                out.push_back({name, kindFromDirent(type)});
        }
    }
#else
    // fdopendir takes the descriptor; give it a duplicate so details() and
    // openChild() keep working after the listing is closed.
    int dupFd = fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (dupFd < 0) return systemFailure("read the folder", path_);
    // fdopendir takes ownership of dupFd only on success, so on failure it is closed here.
    DIR* dir = fdopendir(dupFd);
    if (!dir) {
        // The failure is built before ::close, so the reported errno is fdopendir's and not one
        // close might set.
        Failure failed = systemFailure("read the folder", path_);
        ::close(dupFd);
        return failed;
    }
    // readdir returns null both at the end and on error, and only a nonzero errno set since this
    // reset tells the two apart.
    errno = 0;
    while (dirent* e = readdir(dir)) {
        const char* n = e->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
            out.push_back({n, kindFromDirent(e->d_type)});
        errno = 0;
    }
    // errno is saved before closedir, which could change it.
    int err = errno;
    closedir(dir);
    if (err != 0) return systemFailure("read the folder", path_, err);
    return {};
#endif
}

// Looks name up relative to the folder's descriptor. On failure it rebuilds the message with the
// full path and keeps the original error code.
Result<FileDetails> FolderReader::details(const std::string& name, bool withCreation) const {
    auto out = fileDetailsAt(fd_, name.c_str(), name.c_str(), withCreation);
    if (!out) return systemFailure("read the details of", path_ + "/" + name, out.failure().code.value());
    return out;
}

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) ::close(fd_);
}

// path_ is set before take so that a failure message names the file.
Status RegularFileReader::open(const std::string& path) {
    if (fd_ >= 0) ::close(fd_);
    path_ = path;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    return take(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

// The file is opened relative to the folder's descriptor; path_ is built only for messages.
Status RegularFileReader::openIn(const FolderReader& folder, const std::string& name) {
    if (fd_ >= 0) ::close(fd_);
    path_ = folder.path_ + "/" + name;
    return take(::openat(folder.fd_, name.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
}

// Takes the descriptor from open or openat and keeps it only if fstat shows a regular file.
// Otherwise it closes the descriptor, resets fd_ to -1, and returns the fstat error or
// invalid_argument for a non-regular file.
Status RegularFileReader::take(int fd) {
    fd_ = fd;
    if (fd_ < 0) return systemFailure("open", path_);
    struct stat st {};
    int rc = fstat(fd_, &st);
    if (rc != 0 || !S_ISREG(st.st_mode)) {
        Failure failed = rc != 0 ? systemFailure("open", path_)
                                 : Failure{std::make_error_code(std::errc::invalid_argument),
                                           "Cannot open " + path_ + ": it is not a regular file."};
        ::close(fd_);
        fd_ = -1;
        return failed;
    }
    // O_NONBLOCK does not affect regular files, so it stays set.
    size_ = static_cast<unsigned long long>(st.st_size);
    offset_ = 0;
    return {};
}

Result<std::size_t> RegularFileReader::read(void* buffer, std::size_t size) {
    // After offset_ reaches the size seen at open, read returns 0 without calling ::read; an empty
    // file returns 0 at once. A read that starts below that size is not clamped and may return
    // bytes beyond it.
    if (offset_ >= size_) return std::size_t(0);
    for (;;) {
        ssize_t n = ::read(fd_, buffer, size);
        if (n >= 0) {
            offset_ += static_cast<unsigned long long>(n);
            return static_cast<std::size_t>(n);
        }
        // Only EINTR is retried; every other error ends the read with a failure.
        if (errno != EINTR) return systemFailure("read", path_);
    }
}

// ASCII letters are lowered by adding 32, so 'A' (0x41) becomes 'a' (0x61). Other code points go
// through towlower_l and stay unchanged when no locale exists.
char32_t lowerChar(char32_t c) {
    if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 32 : c;
    locale_t loc = utf8Locale();
    return loc ? static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), loc)) : c;
}

bool isLetterOrDigit(char32_t c) {
    // c | 32 maps an ASCII capital to its small letter, so 'Q' (0x51) becomes 0x71, 'q'. '['
    // (0x5B) becomes 0x7B, which lies outside a..z and so is not a letter.
    if (c < 0x80) return (c >= '0' && c <= '9') || ((c | 32) >= 'a' && (c | 32) <= 'z');
    locale_t loc = utf8Locale();
    return loc && iswalnum_l(static_cast<wint_t>(c), loc);
}

// The comparison is byte for byte, so case and Unicode normal form both matter.
bool samePathText(std::string_view a, std::string_view b) {
    return a == b;
}

} // namespace platform
