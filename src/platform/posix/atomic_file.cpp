#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
std::error_code lastError() {
    return std::error_code(errno, std::generic_category());
}

// Where a write to path really lands: a symlink is followed to its final
// target (which may not exist yet), so the link itself stays a link.
std::filesystem::path finalTarget(const std::filesystem::path& path) {
    std::filesystem::path at = path;
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code ec;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, ec))) return at;
        std::filesystem::path link = std::filesystem::read_symlink(at, ec);
        if (ec) return at;
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    return at; // a loop: the rename below fails on it like any other bad path
}

bool syncFolderOf(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = fsync(fd) == 0 || errno == EINVAL; // some file systems cannot sync a folder
    ::close(fd);
    return ok;
}
} // namespace

AtomicFile::AtomicFile(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open(std::error_code& error) {
    discard();
    final_ = finalTarget(target_);
    std::filesystem::path folder = final_.parent_path();
    std::string pattern = (folder.empty() ? std::filesystem::path(".") : folder) /
                          ("." + final_.filename().string() + ".tmp-XXXXXX");
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error = lastError();
        return false;
    }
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
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

bool AtomicFile::write(std::string_view data, std::error_code& error) {
    while (!data.empty()) {
        ssize_t n = ::write(fd_, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool AtomicFile::commit(std::error_code& error) {
    if (fd_ < 0) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    if (fsync(fd_) != 0 || ::close(fd_) != 0) {
        error = lastError();
        fd_ = -1;
        discard();
        return false;
    }
    fd_ = -1;
    if (rename(temp_.c_str(), final_.c_str()) != 0) {
        error = lastError();
        discard();
        return false;
    }
    temp_.clear();
    // The rename itself lives in the folder: without this a crash can bring the old file back.
    if (!syncFolderOf(final_)) {
        error = lastError();
        return false;
    }
    return true;
}

void AtomicFile::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool writeFileAtomically(const std::filesystem::path& path, std::string_view data, std::error_code& error) {
    AtomicFile file(path);
    return file.open(error) && file.write(data, error) && file.commit(error);
}

bool readWholeFile(const std::filesystem::path& path, std::string& out, std::error_code& error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = S_ISDIR(st.st_mode) ? std::make_error_code(std::errc::is_a_directory)
                                    : std::make_error_code(std::errc::invalid_argument);
        ::close(fd);
        return false;
    }
    out.clear();
    out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = lastError();
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return true;
}

} // namespace platform
