#pragma once
// The entries of zip archives as copies a duplicate scan can only look at: read
// from each archive's directory (folders, links and encrypted entries left out),
// and read back streaming when their contents must be compared. Nothing here
// ever writes to an archive or extracts to disk.
#include "duplicates/content.h"
#include "platform/failure.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace duplicates {

// Between an archive's path and an entry's stored name in a row's path (U+203A with spaces).
inline constexpr std::string_view kArchiveSeparator = " \xe2\x80\xba ";

// One file entry of an archive.
struct ArchiveEntry {
    std::uint32_t archive = 0; // index into the archives listed
    int index = 0;             // the entry's index in its archive's directory
    std::string storedName;    // as the directory holds it, '/' between folders
    std::uint64_t size = 0;    // uncompressed
    std::uint32_t crc = 0;     // from the directory
    std::uint32_t dosTime = 0;

    std::string_view name() const; // the part after the last '/'
};

struct ArchiveListing {
    std::vector<ArchiveEntry> entries;
    std::vector<std::string> notes; // archives that could not be read, entries left out and why
};

// The file entries of every archive, in archive then directory order.
ArchiveListing listArchiveEntries(const std::vector<std::string>& archives, const CancelCheck& cancelled);

// The row path of an entry: archive + kArchiveSeparator + stored name.
std::string archiveRowPath(const std::string& archive, const std::string& storedName);

// Splits a row path made by archiveRowPath; nullopt for a path that is no such row.
struct ArchiveRowParts {
    std::string archive;
    std::string storedName;
};
std::optional<ArchiveRowParts> splitArchiveRowPath(const std::string& rowPath);

// Reads entries of one archive at a time, keeping the last archive open.
class EntryReader {
public:
    EntryReader();
    ~EntryReader();

    // The MD5 of the entry's data, or why it cannot be read.
    platform::Result<Md5Digest> md5(const std::string& archive, const ArchiveEntry& entry,
                                    const CancelCheck& cancelled);
    // Equal when the entry holds exactly the bytes of the regular file at path;
    // what cannot be read comes back as the failure, never as Unreadable.
    platform::Result<ContentResult> compareWithFile(const std::string& archive, const ArchiveEntry& entry,
                                                    const std::string& path, const CancelCheck& cancelled);
    std::uint64_t bytesRead() const { return bytesRead_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::uint64_t bytesRead_ = 0;
};

// CRC-32 and MD5 of a regular file's whole contents in one pass; nullopt when it cannot be read.
struct FileSums {
    std::uint32_t crc = 0;
    Md5Digest md5{};
};
std::optional<FileSums> fileSums(const std::string& path, std::uint64_t size, const CancelCheck& cancelled);

} // namespace duplicates
