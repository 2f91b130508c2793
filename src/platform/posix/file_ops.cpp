#include "platform/file_ops.h"

#include "platform/paths.h"
#include "platform/posix/trash.h"
#include "platform/posix/tree_ops.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

bool fail(FileOpFailure& failure, const std::string& path, const std::string& what,
          std::error_code error = lastError()) {
    failure = {path, error, what + ": " + error.message()};
    return false;
}

// A folder we are deleting must let us list and unlink its entries, as a
// read-only folder on Windows does.
void makeEnterable(int parentFd, const char* name, const struct stat& st) {
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == geteuid())
        fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
}

// Deletes everything inside the open folder dirFd (at path) that lies on device.
// Goes on after a failure; the first failure is kept.
class TreeRemover {
public:
    explicit TreeRemover(FileOpFailure& failure) : failure_(failure) {}

    bool failed() const { return failed_; }

    void removeContents(int dirFd, const std::string& path, dev_t device) {
        std::vector<std::pair<std::string, unsigned char>> entries;
        if (!readEntries(dirFd, path, entries)) return;
        for (const auto& [name, type] : entries) {
            std::string child = joinPath(path, name);
            if (type != DT_DIR && type != DT_UNKNOWN) {
                if (unlinkat(dirFd, name.c_str(), 0) != 0) note(child, "cannot be deleted");
                continue;
            }
            struct stat st {};
            if (fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
                note(child, "cannot be read");
                continue;
            }
            if (!S_ISDIR(st.st_mode)) {
                if (unlinkat(dirFd, name.c_str(), 0) != 0) note(child, "cannot be deleted");
                continue;
            }
            if (st.st_dev != device) {
                note(child, "is another mounted file system and is left alone",
                     std::make_error_code(std::errc::device_or_resource_busy));
                continue;
            }
            makeEnterable(dirFd, name.c_str(), st);
            int childFd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                note(child, "cannot be opened");
                continue;
            }
            removeContents(childFd, child, device);
            close(childFd);
            if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) note(child, "cannot be removed");
        }
    }

    void note(const std::string& path, const std::string& what, std::error_code error = lastError()) {
        if (!failed_) fail(failure_, path, what, error);
        failed_ = true;
    }

private:
    bool readEntries(int dirFd, const std::string& path,
                     std::vector<std::pair<std::string, unsigned char>>& entries) {
        int listFd = dup(dirFd);
        DIR* dir = listFd < 0 ? nullptr : fdopendir(listFd);
        if (!dir) {
            if (listFd >= 0) close(listFd);
            note(path, "cannot be listed");
            return false;
        }
        errno = 0;
        while (dirent* e = readdir(dir)) {
            std::string_view name = e->d_name;
            if (name != "." && name != "..") entries.emplace_back(std::string(name), e->d_type);
            errno = 0;
        }
        if (errno != 0) note(path, "cannot be listed");
        closedir(dir);
        return true;
    }

    FileOpFailure& failure_;
    bool failed_ = false;
};

} // namespace

bool moveToTrash(const std::string& path, FileOpFailure& failure) {
    return trash::trashItem(path, trash::defaultPlaces(), nullptr, failure);
}

bool deletePermanently(const std::string& path, FileOpFailure& failure) {
    std::string item = withoutTrailingSeparator(path);
    struct stat st {};
    if (item.empty() || lstat(item.c_str(), &st) != 0)
        return fail(failure, path, "cannot be deleted",
                    item.empty() ? std::make_error_code(std::errc::invalid_argument) : lastError());
    if (!S_ISDIR(st.st_mode)) return unlink(item.c_str()) == 0 || fail(failure, path, "cannot be deleted");
    makeEnterable(AT_FDCWD, item.c_str(), st);
    int fd = open(item.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return fail(failure, path, "cannot be opened");
    TreeRemover remover(failure);
    remover.removeContents(fd, item, st.st_dev);
    close(fd);
    if (rmdir(item.c_str()) != 0) remover.note(item, "cannot be removed");
    return !remover.failed();
}

bool moveItem(const std::string& from, const std::string& to, FileOpFailure& failure) {
    std::string source = withoutTrailingSeparator(from);
    std::string target = withoutTrailingSeparator(to);
    if (posix::renameNoReplace(source, target) == 0) return true;
    if (errno != EXDEV) return fail(failure, from, "cannot be moved to " + to);
    struct stat st {};
    if (lstat(target.c_str(), &st) == 0)
        return fail(failure, from, "cannot be moved to " + to, std::make_error_code(std::errc::file_exists));
    if (!posix::copyTree(source, target, failure)) {
        FileOpFailure ignored;
        deletePermanently(target, ignored);
        failure.reason = "cannot be moved to " + to + ": " + failure.path + " " + failure.reason;
        failure.path = from;
        return false;
    }
    if (!deletePermanently(source, failure)) {
        failure.reason = "was copied to " + to +
                         " but the original could not be fully removed: " + failure.path + " " +
                         failure.reason;
        failure.path = from;
        return false;
    }
    return true;
}

bool createFolderTree(const std::string& path, FileOpFailure& failure) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    if (std::filesystem::is_directory(path)) return true;
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return fail(failure, path, "cannot be created", error);
}

bool setNormalAttributes(const std::string& path, FileOpFailure& failure) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return fail(failure, path, "cannot be read");
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return true;
    return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0 ||
           fail(failure, path, "cannot be made writable");
}

} // namespace platform
