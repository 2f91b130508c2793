/*
 * Deletes, trashes, moves and prepares files and folders on POSIX systems, returning Status or
 * Failure values that carry a message and a path. Recursive deletion goes through TreeRemover,
 * which works relative to open folder descriptors and opens folders with O_NOFOLLOW. It refuses to
 * enter another file system or mount, detected by device number and by mount id. removeTreeAt,
 * deletePermanently and emptyFolder each open the top folder, have removeContents empty it, and
 * close it before any removal of the folder itself. moveItem renames when possible and otherwise
 * copies, syncs and then deletes the source.
 */
#include "platform/file_ops.h"

#include "platform/file_ops_backend.h"
#include "platform/paths.h"
#include "platform/posix/trash.h"
#include "platform/posix/tree_ops.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace fs = std::filesystem;

namespace {

std::error_code lastError() {
    return {errno, std::generic_category()};
}

// The default argument reads errno at the moment failed is called, so it must be called right
// after the failing system call.
Failure failed(const std::string& path, const std::string& what, std::error_code error = lastError()) {
    return {error, what + ": " + error.message(), path};
}

// A folder we are deleting must let us list and unlink its entries, as a
// read-only folder on Windows does.
void makeEnterable(int parentFd, const char* name, const struct stat& st) {
    // Adds owner read, write and search only when one is missing and the caller owns the folder;
    // 07777 keeps the permission and special bits while dropping the type bits. A failed fchmodat
    // is ignored, and the later open or unlink reports the problem.
    if ((st.st_mode & S_IRWXU) != S_IRWXU && st.st_uid == geteuid())
        fchmodat(parentFd, name, (st.st_mode & 07777) | S_IRWXU, 0);
}

} // namespace

namespace posix {

// Identifies the mount holding dirFd. statx on the descriptor itself, using an empty path with
// AT_EMPTY_PATH, gives the mount id and whether the folder is a mount's root. When no id comes
// back, the mnt_id line of /proc/self/fdinfo is read instead; known stays false if both fail.
MountCheck mountOf(int dirFd) {
    MountCheck m;
    struct statx stx {};
    if (statx(dirFd, "", AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW, STATX_MNT_ID, &stx) == 0) {
        if (stx.stx_mask & STATX_MNT_ID) m.id = stx.stx_mnt_id, m.known = true;
        // The mount-root bit counts only when the attributes mask says the file system reported
        // it.
        m.mountRoot =
            (stx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (stx.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    }
    if (!m.known) {
        char name[64];
        std::snprintf(name, sizeof name, "/proc/self/fdinfo/%d", dirFd);
        if (FILE* f = std::fopen(name, "re")) {
            char line[256];
            unsigned long long id = 0;
            while (std::fgets(line, sizeof line, f))
                if (std::sscanf(line, "mnt_id: %llu", &id) == 1) m.id = id, m.known = true;
            std::fclose(f);
        }
    }
    return m;
}

} // namespace posix

namespace {
using posix::MountCheck;
using posix::mountOf;

// Deletes everything inside the open folder dirFd (at path) that lies on the
// same mount. Goes on after a failure; the first failure is kept.
class TreeRemover {
public:
    // The first failure, or success.
    Status outcome() const { return failed_ ? Status(first_) : Status(); }

    // All names are listed before anything is deleted, so unlinking does not disturb the open
    // directory stream. Entries that readdir types as non-folders are unlinked at once; DT_DIR and
    // DT_UNKNOWN entries are checked with fstatat. A folder is entered only if it has the same
    // device and the same known mount id and is not a mount root, and it is removed only after its
    // contents; anything left inside makes that removal fail and get noted.
    void removeContents(int dirFd, const std::string& path, dev_t device, const MountCheck& mount) {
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
            // A different device number means another file system is mounted here; it is recorded
            // as busy and never entered.
            if (st.st_dev != device) {
                note(child, "is another mounted file system and is left alone",
                     std::make_error_code(std::errc::device_or_resource_busy));
                continue;
            }
            makeEnterable(dirFd, name.c_str(), st);
            // O_NOFOLLOW makes a folder that was swapped for a link after fstatat fail to open
            // instead of leading elsewhere.
            int childFd = openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd < 0) {
                note(child, "cannot be opened");
                continue;
            }
            MountCheck childMount = mountOf(childFd);
            // The mount id catches a bind mount of the same device that st_dev cannot tell apart;
            // an unknown id on either side is refused as well, instead of guessed.
            if (childMount.mountRoot || !childMount.known || !mount.known || childMount.id != mount.id) {
                close(childFd);
                note(child,
                     childMount.known && mount.known ? "is a mounted folder and is left alone"
                                                     : "cannot be checked for a mount and is left alone",
                     std::make_error_code(std::errc::device_or_resource_busy));
                continue;
            }
            // Recursion goes one level per folder depth, holding one open descriptor per level.
            removeContents(childFd, child, device, mount);
            close(childFd);
            if (unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0) note(child, "cannot be removed");
        }
    }

    // Only the first failure's message is kept, but every failure is counted; emptyFolder reports
    // that count as the number of items left.
    void note(const std::string& path, const std::string& what, std::error_code error = lastError()) {
        if (!failed_) first_ = failed(path, what, error);
        failed_ = true;
        ++failures_;
    }
    std::size_t failures() const { return failures_; }

private:
    bool readEntries(int dirFd, const std::string& path,
                     std::vector<std::pair<std::string, unsigned char>>& entries) {
        // Lists through a duplicate so that closedir does not close dirFd, which the caller still
        // needs for unlinkat and closes itself.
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

    Failure first_;
    bool failed_ = false;
    std::size_t failures_ = 0;
};

} // namespace

// Removes name under parentFd, using shown only in messages. A non-folder is unlinked; a folder is
// emptied by TreeRemover and then removed, and its own failure is added after any from its
// contents, so the first one stays the one reported.
Status posix::removeTreeAt(int parentFd, const std::string& name, const std::string& shown) {
    struct stat st {};
    if (fstatat(parentFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return failed(shown, "cannot be deleted");
    if (!S_ISDIR(st.st_mode)) {
        if (unlinkat(parentFd, name.c_str(), 0) != 0) return failed(shown, "cannot be deleted");
        return {};
    }
    makeEnterable(parentFd, name.c_str(), st);
    int fd = openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(shown, "cannot be opened");
    TreeRemover remover;
    // The device and mount of the top folder set the limits for everything below it.
    remover.removeContents(fd, shown, st.st_dev, mountOf(fd));
    close(fd);
    if (unlinkat(parentFd, name.c_str(), AT_REMOVEDIR) != 0) remover.note(shown, "cannot be removed");
    return remover.outcome();
}

Status moveToTrash(const std::string& path) {
    return trash::trashItem(path, trash::defaultPlaces(), nullptr);
}

Status deletePermanently(const std::string& path) {
    // Dropping the trailing separator lets lstat see a link as the link itself, because a trailing
    // slash would make the lookup go through it.
    std::string item = withoutTrailingSeparator(path);
    struct stat st {};
    // An empty item is reported as an invalid argument, since errno would not describe it.
    if (item.empty() || lstat(item.c_str(), &st) != 0)
        return failed(path, "cannot be deleted",
                      item.empty() ? std::make_error_code(std::errc::invalid_argument) : lastError());
    if (!S_ISDIR(st.st_mode)) {
        if (unlink(item.c_str()) != 0) return failed(path, "cannot be deleted");
        return {};
    }
    // Folders for which backend::protectedFolderReason returns a reason are refused before
    // anything inside them is touched.
    if (const char* reason = backend::protectedFolderReason(item))
        return failed(path, reason, std::make_error_code(std::errc::operation_not_permitted));
    makeEnterable(AT_FDCWD, item.c_str(), st);
    int fd = open(item.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return failed(path, "cannot be opened");
    TreeRemover remover;
    remover.removeContents(fd, item, st.st_dev, mountOf(fd));
    close(fd);
    // rmdir fails if anything inside was left, and that failure is added after the ones from the
    // contents.
    if (rmdir(item.c_str()) != 0) remover.note(item, "cannot be removed");
    return remover.outcome();
}

Status emptyFolder(const std::string& path, std::size_t* left) {
    // left is zeroed first so that it holds a value even when the folder cannot be opened.
    if (left) *left = 0;
    // O_NOFOLLOW: a folder replaced by a link must not empty the folder it points to.
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        struct stat st {};
        bool link = lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
        return failed(path, link ? "is a symbolic link and is left alone" : "cannot be opened");
    }
    struct stat st {};
    fstat(fd, &st);
    TreeRemover remover;
    // Only the contents are removed; the folder itself stays.
    remover.removeContents(fd, path, st.st_dev, mountOf(fd));
    close(fd);
    if (left) *left = remover.failures();
    return remover.outcome();
}

Status moveItem(const std::string& from, const std::string& to) {
    std::string source = withoutTrailingSeparator(from);
    std::string target = withoutTrailingSeparator(to);
    // The rename refuses to replace an existing target; only a cross-device error (EXDEV) leads on
    // to copying.
    if (posix::renameNoReplace(source, target) == 0) return {};
    if (errno != EXDEV) return failed(from, "cannot be moved to " + to);
    struct stat st {};
    // The copy path has no such refusal, so an existing target is rejected here before anything is
    // written.
    if (lstat(target.c_str(), &st) == 0)
        return failed(from, "cannot be moved to " + to, std::make_error_code(std::errc::file_exists));
    std::vector<std::string> created;
    Failure failure;
    // copyTree records in created each path it makes, which is what the cleanup below removes.
    bool copied = posix::copyTree(source, target, failure, created);
    fs::path targetFolder = fs::path(target).parent_path();
    // Flushes the target's parent folder so the new entry reaches the disk before the source is
    // deleted; a bare name with no parent uses ".".
    if (copied && !posix::syncFolder(targetFolder.empty() ? "." : targetFolder.string())) {
        copied = false;
        failure = failed(target, "cannot be written to the disk");
    }
    if (!copied) {
        // Only what this call made goes again: a name someone else created meanwhile stays.
        for (auto it = created.rbegin(); it != created.rend(); ++it)
            (void)std::remove(it->c_str());
        return Failure{failure.code, "cannot be moved to " + to + ": " + failure.path + " " + failure.message,
                       from};
    }
    // The source is removed only after a complete, synced copy; if removal is partial, the copy
    // stays and the result says so.
    if (Status removed = deletePermanently(source); !removed) {
        const Failure& why = removed.failure();
        return Failure{why.code,
                       "was copied to " + to + " but the original could not be fully removed: " + why.path +
                           " " + why.message,
                       from};
    }
    return {};
}

Status createFolderTree(const std::string& path) {
    std::error_code error;
    std::filesystem::create_directories(path, error);
    // Success is judged by a folder existing afterwards, so one that was already there counts;
    // when something else occupies the path without an error code, not_a_directory is reported.
    if (std::filesystem::is_directory(path)) return {};
    if (!error) error = std::make_error_code(std::errc::not_a_directory);
    return failed(path, "cannot be created", error);
}

Status setNormalAttributes(const std::string& path) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) return failed(path, "cannot be read");
    // Links and items already writable by the owner are left unchanged; otherwise only the owner
    // write bit is added.
    if (S_ISLNK(st.st_mode) || (st.st_mode & S_IWUSR)) return {};
    if (chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) != 0)
        return failed(path, "cannot be made writable");
    return {};
}

} // namespace platform
