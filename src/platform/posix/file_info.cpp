/*
 * Turns Linux statx or stat results into FileDetails, with Windows-style attribute bits derived
 * from mode, size, blocks and name. Each lookup first tries statx and asks for a birth time. It
 * falls back to the older stat calls only when statx returns ENOSYS or EINVAL; any other error is
 * returned. fromStatx marks a field valid only when statx reports filling it, while fromStat marks
 * a fixed set that never includes creation. listDirectory opens the folder once and looks up each
 * entry relative to that descriptor.
 */
#include "platform/file_info.h"
#include "platform/posix/fd_calls.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// Only the file-type bits of the mode are examined; any type not listed maps to Unknown.
FileKind kindOf(unsigned mode) {
    switch (mode & S_IFMT) {
    case S_IFREG:
        return FileKind::Regular;
    case S_IFDIR:
        return FileKind::Directory;
    case S_IFLNK:
        return FileKind::Symlink;
    case S_IFIFO:
        return FileKind::Fifo;
    case S_IFSOCK:
        return FileKind::Socket;
    case S_IFCHR:
        return FileKind::CharDevice;
    case S_IFBLK:
        return FileKind::BlockDevice;
    default:
        return FileKind::Unknown;
    }
}

// Adds seconds and nanoseconds since the epoch, then truncates to FileTime's tick length; for
// example, sec 1 and nsec 500000000 give 1.5 seconds.
FileTime toTime(std::int64_t sec, std::int64_t nsec) {
    return FileTime(std::chrono::duration_cast<FileTime::duration>(std::chrono::seconds(sec) +
                                                                   std::chrono::nanoseconds(nsec)));
}

FileDetails fromStatx(const struct statx& sx, std::string_view name) {
    FileDetails d;
    d.kind = kindOf(sx.stx_mode);
    // Size is kept only for regular files and links, where it is the length of the link's target
    // path; every other kind gets 0.
    d.size = d.kind == FileKind::Regular || d.kind == FileKind::Symlink ? sx.stx_size : 0;
    d.lastWrite = toTime(sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec);
    d.lastAccess = toTime(sx.stx_atime.tv_sec, sx.stx_atime.tv_nsec);
    // statx says which fields the file system filled; a birth time is the one often missing.
    const std::pair<unsigned, std::uint32_t> filled[] = {
        {STATX_TYPE, field::Kind},
        {STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_BLOCKS, field::Attributes},
        {STATX_SIZE, field::Size},
        {STATX_MTIME, field::LastWrite},
        {STATX_ATIME, field::LastAccess},
        {STATX_INO, field::Identity},
        {STATX_UID, field::Owner},
        {STATX_BLOCKS, field::Allocated},
        {STATX_NLINK, field::Links},
        {STATX_CTIME, field::Change},
    };
    // A field counts as valid only when every bit of its mask came back, so Attributes needs type,
    // mode, size and blocks together, which is everything attributesFor reads.
    for (auto [bits, f] : filled)
        if ((sx.stx_mask & bits) == bits) d.valid |= f;
    if (sx.stx_mask & STATX_CTIME) d.change = toTime(sx.stx_ctime.tv_sec, sx.stx_ctime.tv_nsec);
    if (sx.stx_mask & STATX_BTIME) {
        d.creation = toTime(sx.stx_btime.tv_sec, sx.stx_btime.tv_nsec);
        d.valid |= field::Creation;
    }
    // statx gives the device as separate major and minor numbers, and makedev joins them into the
    // same dev_t form that fromStat copies directly.
    d.device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    d.inode = sx.stx_ino;
    d.owner = sx.stx_uid;
    // Block counts are in 512-byte units on both paths; for example, 8 blocks means 4096 bytes
    // allocated.
    d.allocated = sx.stx_blocks * 512;
    d.links = sx.stx_nlink;
    d.attributes = attributesFor(d.kind, sx.stx_mode, sx.stx_size, sx.stx_blocks, name);
    return d;
}

FileDetails fromStat(const struct stat& st, std::string_view name) {
    FileDetails d;
    d.kind = kindOf(st.st_mode);
    d.size = d.kind == FileKind::Regular || d.kind == FileKind::Symlink
                 ? static_cast<std::uint64_t>(st.st_size)
                 : 0;
    d.lastWrite = toTime(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    d.lastAccess = toTime(st.st_atim.tv_sec, st.st_atim.tv_nsec);
    d.valid = field::Basic | field::Owner | field::Change; // stat has no birth time
    d.change = toTime(st.st_ctim.tv_sec, st.st_ctim.tv_nsec);
    d.device = st.st_dev;
    d.inode = st.st_ino;
    d.owner = st.st_uid;
    d.allocated = static_cast<std::uint64_t>(st.st_blocks) * 512;
    d.links = static_cast<std::uint32_t>(st.st_nlink);
    d.attributes = attributesFor(d.kind, st.st_mode, static_cast<std::uint64_t>(st.st_size),
                                 static_cast<std::uint64_t>(st.st_blocks), name);
    return d;
}

// Strips trailing slashes but keeps a lone one, then returns what follows the last slash: "a/b//"
// gives "b", "name" gives "name", and "/" gives an empty view.
std::string_view lastComponent(std::string_view path) {
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    auto pos = path.find_last_of('/');
    return pos == std::string_view::npos ? path : path.substr(pos + 1);
}

} // namespace

// Each matching flag is ORed in, and a result of 0 becomes Normal, so Normal never appears
// alongside another bit.
std::uint32_t attributesFor(FileKind kind, unsigned mode, std::uint64_t size, std::uint64_t blocks512,
                            std::string_view name) {
    std::uint32_t a = 0;
    if (kind == FileKind::Directory) a |= attr::Directory;
    if (kind == FileKind::Symlink) a |= attr::ReparsePoint;
    if (kind == FileKind::CharDevice || kind == FileKind::BlockDevice) a |= attr::Device;
    // Read-only depends only on the owner's write bit and is never set for a link.
    if (kind != FileKind::Symlink && !(mode & S_IWUSR)) a |= attr::ReadOnly;
    // A leading dot marks a name hidden, except for the entries "." and "..".
    if (!name.empty() && name.front() == '.' && name != "." && name != "..") a |= attr::Hidden;
    // Small files may fit in fewer blocks through inline data; only call larger ones sparse.
    if (kind == FileKind::Regular && size > 4096 && blocks512 * 512 < size) a |= attr::SparseFile;
    if (a == 0) a = attr::Normal;
    return a;
}

std::uint32_t listedAttributes(FileKind kind, std::string_view name) {
    // Passing the owner write bit avoids read-only, and a size of zero avoids sparse; the bits
    // named by kAttributesFromDetails are then cleared, leaving what kind and name alone decide.
    return attributesFor(kind, S_IWUSR, 0, 0, name) & ~kAttributesFromDetails;
}

Result<FileDetails> fileDetailsAt(int dirfd, const char* name, const char* nameForHidden, bool withCreation) {
    // nameForHidden lets the caller choose which name decides the hidden flag; without it, the
    // last component of name is used.
    std::string_view shown = nameForHidden ? std::string_view(nameForHidden) : lastComponent(name);
    if (withCreation) {
        struct statx sx {};
        if (statx(dirfd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS | STATX_BTIME, &sx) ==
            0)
            return fromStatx(sx, shown);
        // ENOSYS or EINVAL means statx itself is unavailable or rejected here, so the code falls
        // through to fstatat; any other errno is a real failure of the lookup.
        if (errno != ENOSYS && errno != EINVAL)
            return Failure{std::error_code(errno, std::generic_category()), {}};
    }
    struct stat st {};
    if (fstatat(dirfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Failure{std::error_code(errno, std::generic_category()), {}};
    return fromStat(st, shown);
}

// Unlike fileDetailsAt, this always tries statx with a birth time, follows links only when asked,
// and reports failures with the path through systemFailure.
Result<FileDetails> fileDetails(const std::filesystem::path& path, bool followLinks) {
    std::string p = path.string();
    std::string_view name = lastComponent(p);
    struct statx sx {};
    int flags = AT_NO_AUTOMOUNT | (followLinks ? 0 : AT_SYMLINK_NOFOLLOW);
    if (statx(AT_FDCWD, p.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
        return fromStatx(sx, name);
    if (errno != ENOSYS && errno != EINVAL) return systemFailure("read the details of", p);
    struct stat st {};
    int rc = followLinks ? stat(p.c_str(), &st) : lstat(p.c_str(), &st);
    if (rc != 0) return systemFailure("read the details of", p);
    return fromStat(st, name);
}

Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& folder) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return systemFailure("open the folder", folder.string());
    // Once fdopendir succeeds, the DIR owns fd and closedir releases it; on failure, fd is still
    // ours and is closed below.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        Failure failed = systemFailure("open the folder", folder.string());
        close(fd);
        return failed;
    }
    std::vector<DirEntry> out;
    // readdir returns null both at the end and on error, so errno is cleared first, and only a
    // nonzero errno after the loop means the listing failed.
    errno = 0;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.' && (e->d_name[1] == 0 || (e->d_name[1] == '.' && e->d_name[2] == 0)))
            continue;
        // The folder's descriptor is the base for each lookup; an entry whose details cannot be
        // read is left out instead of failing the whole listing.
        if (auto d = fileDetailsAt(fd, e->d_name, e->d_name)) out.push_back({e->d_name, *d});
        // fileDetailsAt may set errno, so it is cleared again before the next readdir.
        errno = 0;
    }
    // errno is saved before closedir, which could change it.
    int err = errno;
    closedir(dir);
    if (err != 0) return systemFailure("read the folder", folder.string(), err);
    return out;
}

std::uint32_t currentUserId() {
    return static_cast<std::uint32_t>(getuid());
}

} // namespace platform
