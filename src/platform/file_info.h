#pragma once
// What the suite knows about one directory entry: its kind, the Windows-style
// attribute bits and the three file times, read with a single stat.
#include "platform/failure.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

using FileTime = std::chrono::system_clock::time_point;

// What a directory entry is. Only Regular files are ever opened for reading.
enum class FileKind : std::uint8_t {
    Unknown,     // could not be determined
    Regular,     // a plain file
    Directory,   // a folder
    Symlink,     // a symbolic link (never followed by walks)
    Fifo,        // a named pipe
    Socket,      // a Unix socket
    CharDevice,  // a character device
    BlockDevice, // a block device
};

// Windows file attribute bits, with their Windows values so that stored files agree.
namespace attr {
constexpr std::uint32_t ReadOnly = 0x1;             // not writable by its owner
constexpr std::uint32_t Hidden = 0x2;               // name starts with "."
constexpr std::uint32_t System = 0x4;               // never set here
constexpr std::uint32_t Directory = 0x10;           // a folder
constexpr std::uint32_t Archive = 0x20;             // never set here
constexpr std::uint32_t Device = 0x40;              // character or block device
constexpr std::uint32_t Normal = 0x80;              // no other bit set
constexpr std::uint32_t Temporary = 0x100;          // never set here
constexpr std::uint32_t SparseFile = 0x200;         // fewer blocks allocated than its size needs
constexpr std::uint32_t ReparsePoint = 0x400;       // a symbolic link
constexpr std::uint32_t Compressed = 0x800;         // never set here
constexpr std::uint32_t Offline = 0x1000;           // never set here
constexpr std::uint32_t NotContentIndexed = 0x2000; // never set here
constexpr std::uint32_t Encrypted = 0x4000;         // never set here
constexpr std::uint32_t Virtual = 0x10000;          // never set here
} // namespace attr

// Which fields of FileDetails were filled (FileDetails::valid).
namespace field {
constexpr std::uint32_t Kind = 0x1;        // kind
constexpr std::uint32_t Attributes = 0x2;  // every attr:: bit (a listing alone tells only some)
constexpr std::uint32_t Size = 0x4;        // size
constexpr std::uint32_t LastWrite = 0x8;   // lastWrite
constexpr std::uint32_t LastAccess = 0x10; // lastAccess
constexpr std::uint32_t Creation = 0x20;   // creation: only where the file system keeps a birth time
constexpr std::uint32_t Identity = 0x40;   // device and inode
constexpr std::uint32_t Owner = 0x80;      // owner
constexpr std::uint32_t Allocated = 0x100; // allocated
constexpr std::uint32_t Links = 0x200;     // links
constexpr std::uint32_t Change = 0x400;    // change: the status-change time, where the system keeps one
// What a full read of an entry fills on every system; Creation and Owner come on top where known.
constexpr std::uint32_t Basic =
    Kind | Attributes | Size | LastWrite | LastAccess | Identity | Allocated | Links;
} // namespace field

// One entry's details. A field is meaningful only when its field:: bit is in valid;
// the others keep their defaults.
struct FileDetails {
    std::uint32_t valid = 0; // field:: bits of the fields that were filled
    FileKind kind = FileKind::Unknown;
    std::uint32_t attributes = 0; // attr:: bits
    std::uint64_t size = 0;       // bytes (0 for folders and devices)
    FileTime lastWrite{};         // mtime
    FileTime lastAccess{};        // atime
    FileTime creation{};          // birth time; never stands in for another time when unknown
    FileTime change{};            // ctime (any change, which no one can set back)
    std::uint64_t device = 0;     // st_dev, to notice file-system boundaries
    std::uint64_t inode = 0;      // st_ino, to notice the same file seen twice
    std::uint32_t owner = 0;      // st_uid: the owning user
    std::uint64_t allocated = 0;  // bytes the file takes on disk (st_blocks * 512)
    std::uint32_t links = 1;      // st_nlink: names the file has

    bool has(std::uint32_t fields) const { return (valid & fields) == fields; }
    // The birth time, or nothing where the system did not give one.
    std::optional<FileTime> creationTime() const {
        return has(field::Creation) ? std::optional<FileTime>(creation) : std::nullopt;
    }
};

// The id of the user running the program (compare with FileDetails::owner).
std::uint32_t currentUserId();

// Details of path itself (a symlink is described, not followed, unless followLinks).
Result<FileDetails> fileDetails(const std::filesystem::path& path, bool followLinks = false);

// Attribute bits from a mode and a name, as fileDetails computes them.
std::uint32_t attributesFor(FileKind kind, unsigned mode, std::uint64_t size, std::uint64_t blocks512,
                            std::string_view name);

// The attribute bits only an entry's details tell; a folder listing's kind and
// name tell all the others (listedAttributes), which spares a search that tests
// none of these bits a stat of every entry.
#ifdef _WIN32
// Windows keeps every bit but the kind's in the entry itself.
constexpr std::uint32_t kAttributesFromDetails = ~(attr::Directory | attr::ReparsePoint | attr::Device);
#else
constexpr std::uint32_t kAttributesFromDetails = attr::ReadOnly | attr::SparseFile | attr::Normal;
#endif
std::uint32_t listedAttributes(FileKind kind, std::string_view name);

// One entry of a folder listing.
struct DirEntry {
    std::string name;    // one component, raw bytes
    FileDetails details; // from lstat: symlinks are not followed
};

// The entries of one folder ("." and ".." left out), in the order the system gives them.
// Entries that vanish while listing are left out. A failure when the folder itself
// cannot be read.
Result<std::vector<DirEntry>> listDirectory(const std::filesystem::path& folder);

} // namespace platform
