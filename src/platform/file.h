#pragma once
// Regular files and folders opened by handle. A file is opened without following a
// final symbolic link and only when it is a plain file (never a pipe, device or
// link), so a name swapped for something else between a check and its use is
// refused. A Directory handle creates, opens, links, renames and removes entries
// relative to itself, so a folder swapped for a link cannot redirect them.
#include "platform/failure.h"
#include "platform/file_info.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform {

// The same file seen under two names or through two handles has the same identity.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// A stretch of a file that holds data; the rest of the file is holes (no disk blocks).
struct DataRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

struct FileStatus {
    FileIdentity identity;
    std::uint64_t size = 0;
    std::uint64_t linkCount = 0;
    std::uint32_t owner = 0;       // user id
    std::uint32_t permissions = 0; // rwx bits (07777)
    FileTime lastWrite{};
};

enum class OpenMode {
    Read,      // an existing file, read only
    ReadNamed, // like Read, but a final link is followed: for a path the user named himself
    ReadWrite, // an existing file, read and write
    CreateNew, // a new file, read and write; fails when the name exists (also as a link)
};

class Directory;

// Owns one system handle and the path it was opened by; closes it when dropped.
class OwnedHandle {
public:
    OwnedHandle(const OwnedHandle&) = delete;
    OwnedHandle& operator=(const OwnedHandle&) = delete;

protected:
    OwnedHandle() = default;
    OwnedHandle(std::intptr_t handle, std::string path) : handle_(handle), path_(std::move(path)) {}
    ~OwnedHandle() { release(); }
    OwnedHandle(OwnedHandle&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
        other.handle_ = -1;
    }
    OwnedHandle& operator=(OwnedHandle&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            path_ = std::move(other.path_);
            other.handle_ = -1;
        }
        return *this;
    }
    // Closes without reporting; returns the system's result.
    int release();

    std::intptr_t handle_ = -1;
    std::string path_;
};

class File : private OwnedHandle {
public:
    File() = default;

    // permissions apply to a created file only (the process's umask still applies).
    static Result<File> open(const std::string& path, OpenMode mode, unsigned permissions = 0666);

    bool isOpen() const { return handle_ >= 0; }
    explicit operator bool() const { return isOpen(); }
    const std::string& path() const { return path_; }

    // Reads up to size bytes at offset; fewer only at the end of the file.
    Result<std::size_t> readAt(std::uint64_t offset, void* buffer, std::size_t size);
    // Reads exactly size bytes at offset; a short file is an error.
    Status readExactAt(std::uint64_t offset, void* buffer, std::size_t size);
    // Reads from the current position (for streaming), fewer only at the end.
    Result<std::size_t> read(void* buffer, std::size_t size);
    Status writeAt(std::uint64_t offset, const void* data, std::size_t size);
    // Writes everything at the current position and moves past it.
    Status write(const void* data, std::size_t size);
    Status write(std::string_view data) { return write(data.data(), data.size()); }
    Status seek(std::uint64_t offset);
    Status truncate(std::uint64_t size);
    Result<std::uint64_t> size() const;
    Result<FileStatus> status() const;
    Result<FileIdentity> identity() const;
    // Pushes the data to the disk.
    Status flush();
    // The stretches of the file up to its current size that hold data, in order.
    // A file system that cannot tell reports the whole file as data.
    Result<std::vector<DataRange>> dataRanges() const;
    // Free bytes for an unprivileged user on the file's file system.
    Result<std::uint64_t> freeSpace() const;
    Status setPermissions(unsigned permissions);
    Status setLastWrite(FileTime time);
    // Closes and reports a failed close (data the system could not write).
    Status close();

    // The system handle (a file descriptor here), for the platform backend only.
    std::intptr_t nativeHandle() const { return handle_; }

private:
    friend class Directory;
    File(std::intptr_t handle, std::string path) : OwnedHandle(handle, std::move(path)) {}
};

// A folder opened by handle. Names given to its members are single components:
// "", ".", ".." and names holding a separator are refused.
class Directory : private OwnedHandle {
public:
    Directory() = default;

    // Opens a folder by path. followFinalLink=false refuses a path whose last part is a link.
    static Result<Directory> open(const std::string& path, bool followFinalLink = false);

    bool isOpen() const { return handle_ >= 0; }
    explicit operator bool() const { return isOpen(); }
    const std::string& path() const { return path_; }
    // path() + "/" + name, for messages.
    std::string pathOf(std::string_view name) const;

    Result<Directory> openFolder(std::string_view name) const;
    // Makes the folder; an existing folder (not a link to one) is fine when mayExist.
    Status makeFolder(std::string_view name, unsigned permissions, bool mayExist) const;
    Result<File> openFile(std::string_view name, OpenMode mode, unsigned permissions = 0666) const;
    // A new file under an unpredictable name starting with prefix; its name is stored in name.
    Result<File> createTemporary(std::string_view prefix, std::string& name,
                                 unsigned permissions = 0600) const;
    Status makeSymlink(std::string_view target, std::string_view name) const;
    Result<std::string> readSymlink(std::string_view name) const;
    // Renames from here to toFolder; replace=false fails when the new name exists.
    Status rename(std::string_view from, const Directory& toFolder, std::string_view to, bool replace) const;
    Status removeFile(std::string_view name) const;
    Status removeFolder(std::string_view name) const;
    // Details of one entry, links described and not followed; a failure when absent or unreadable.
    Result<FileDetails> details(std::string_view name) const;
    Result<FileIdentity> identity() const;
    Status setLastWrite(std::string_view name, FileTime time) const;
    // Makes a completed rename or create durable.
    Status flush() const;

    std::intptr_t nativeHandle() const { return handle_; }

private:
    Directory(std::intptr_t handle, std::string path) : OwnedHandle(handle, std::move(path)) {}
};

// Identity of the file at path (links followed when followLinks).
Result<FileIdentity> identityOf(const std::string& path, bool followLinks);

} // namespace platform
