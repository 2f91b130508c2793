/*
 * Replaces a file atomically: data goes to a hidden temporary beside the target, which commit()
 * syncs and renames over it, so the target holds either the old or the new content, never a mix.
 * open() comes first and recreates the temporary with the target's mode and, where allowed, its
 * owner; discard() closes and deletes it. readWholeFile reads a regular file whole.
 */
#include "platform/atomic_file.h"
#include "platform/posix/fd_calls.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool syncFolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}
} // namespace

Status AtomicFile::open() {
    discard();
    final_ = finalTarget(target_);
    std::filesystem::path folder = final_.parent_path();
    // The temporary sits beside the target so the rename stays on one file system; "notes.txt"
    // gives ".notes.txt.tmp-XXXXXX".
    std::string pattern = (folder.empty() ? std::filesystem::path(".") : folder) /
                          ("." + final_.filename().string() + ".tmp-XXXXXX");
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) return systemFailure("create a file in", folder.empty() ? "." : folder.string());
    // mkostemp replaced the X's in place, so pattern now holds the real name.
    temp_ = pattern;
    struct stat st {};
    mode_t mode = 0644;
    if (stat(final_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
        // Giving a file to another owner needs privileges; where it fails, the file is the writer's.
        if ((st.st_uid != geteuid() || st.st_gid != getegid()) && fchown(fd_, st.st_uid, st.st_gid) != 0 &&
            fchown(fd_, static_cast<uid_t>(-1), st.st_gid) != 0) {
        }
    } else {
        // umask can only be read by setting it, so it is restored at once; a mask of 022 gives
        // 0644.
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    // mkostemp creates the file as 0600, so the intended mode is set here.
    fchmod(fd_, mode);
    return {};
}

Status AtomicFile::write(std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return systemFailure("write", target_.string());
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Status AtomicFile::commit() {
    if (fd_ < 0) return systemFailure("write", target_.string(), EBADF);
    // The data must reach the disk before the rename, or a crash could leave the target empty or
    // partial.
    if (fsync(fd_) != 0 || ::close(fd_) != 0) {
        Failure failed = systemFailure("write", target_.string());
        fd_ = -1;
        discard();
        return failed;
    }
    fd_ = -1;
    // On failure the temporary is deleted and the target keeps its old content.
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
        Failure failed = systemFailure("replace", final_.string());
        discard();
        return failed;
    }
    // temp_ now names the target; clearing it stops a later discard from unlinking it.
    temp_.clear();
    // The rename itself lives in the folder: without this a crash can bring the old file back.
    if (!syncFolderOf(final_)) return systemFailure("write the folder of", final_.string());
    return {};
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

Result<std::string> readWholeFile(const std::filesystem::path& path) {
    // O_NONBLOCK keeps open from hanging on a FIFO, which the regular-file check then rejects.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return systemFailure("read", path.string());
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return systemFailure("read", path.string(), S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    std::string out;
    // The size only guides the reservation; reading runs until read returns 0.
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            Failure failed = systemFailure("read", path.string());
            ::close(fd);
            return failed;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

} // namespace platform
