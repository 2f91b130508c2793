#pragma once
// Reading one folder at a time, for callers that walk a tree in their own order
// (the file finder). Sub-folders are opened relative to their parent, never
// through a symbolic link, and pseudo file systems are refused, as walk() does.
// Also: opening a file for reading only when it is a regular file, and the
// system's case mapping and letter-or-digit test of one character.
#include "platform/failure.h"
#include "platform/file_info.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One entry of a folder as the listing gives it (kind may be Unknown).
struct FolderItem {
    std::string name;
    FileKind kind = FileKind::Unknown;
};

// An open folder. Movable, not copyable; closes itself.
class FolderReader {
public:
    FolderReader() = default;
    ~FolderReader();
    FolderReader(FolderReader&& other) noexcept;
    FolderReader& operator=(FolderReader&& other) noexcept;
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    // Opens a folder the user named (a symlink to a folder is followed unless
    // followLink is off).
    Status open(const std::string& path, bool followLink = true);
    // Opens the sub-folder name of parent (at fullPath). Succeeds with the reader
    // still closed when the folder is to be left alone: it became a link or
    // vanished, or it is a pseudo file system (/proc, /sys ...).
    Status openChild(const FolderReader& parent, const std::string& name, const std::string& fullPath,
                     bool enterPseudoFileSystems = false);
    bool isOpen() const { return fd_ >= 0; }
    std::uint64_t device() const { return device_; } // the file system the folder is on
    // The mount the folder belongs to (a bind mount has its own id, not its own
    // device); 0 when the system cannot tell. Read on each call.
    std::uint64_t mountId() const;
    void close();

    // Adds every entry ("." and ".." left out) in the system's order to out; what
    // was read before a failure stays there.
    Status readAll(std::vector<FolderItem>& out);
    // Details of one entry of this folder (symlinks described, not followed).
    Result<FileDetails> details(const std::string& name, bool withCreation = true) const;

private:
    friend class RegularFileReader;
    int fd_ = -1;
    std::uint64_t device_ = 0;
    std::string path_; // for messages
};

// A file opened for reading that is known to be a regular file: FIFOs, sockets
// and devices are refused without blocking and without reading from them.
class RegularFileReader {
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // Follows a symlink only to a regular file.
    Status open(const std::string& path);
    // The same for an entry of an open folder: no path to resolve again.
    Status openIn(const FolderReader& folder, const std::string& name);
    // Bytes read (0 at the end). The file is read up to the size it had when it
    // was opened, which spares small files a second read.
    Result<std::size_t> read(void* buffer, std::size_t size);

private:
    Status take(int fd);

    int fd_ = -1;
    unsigned long long size_ = 0, offset_ = 0;
    std::string path_; // for messages
};

// The system's lower-case mapping of one character (the character itself when it has none).
char32_t lowerChar(char32_t c);
// The system's letter-or-digit test.
bool isLetterOrDigit(char32_t c);

// True when two folder paths name the same folder text (case matters on Linux).
bool samePathText(std::string_view a, std::string_view b);

} // namespace platform
