#pragma once
// Content digests kept between scans, so that a file read once is not read again
// while it is unchanged. An entry is found only by the file's device, inode,
// size, modification time and change time together; the change time moves with
// every write and cannot be set back, so a file rewritten with its old size and
// modification time restored is read again. The file is binary: a magic, a
// version, the entry count, fixed-size entries and a CRC-32 of all of it; a file
// that fails any check is ignored whole, never trusted in part.
#include "duplicates/content.h"
#include "platform/file_info.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>

namespace duplicates {

struct DigestKey {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t lastWrite = 0, change = 0; // FileTime ticks

    static DigestKey of(const platform::FileDetails& details);
    friend bool operator==(const DigestKey&, const DigestKey&) = default;
};

struct DigestKeyHash {
    std::size_t operator()(const DigestKey& k) const;
};

struct CachedDigest {
    Md5Digest firstBlock{}; // MD5 of the first block
    bool complete = false;  // the first block is the whole file (then it is the file's MD5)
    bool hasWhole = false;  // whole holds the MD5 of the whole file
    Md5Digest whole{};

    // The whole file's MD5 when known.
    const Md5Digest* wholeDigest() const { return complete ? &firstBlock : hasWhole ? &whole : nullptr; }
};

class DigestCache {
public:
    static constexpr std::size_t kMaxEntries = 1000000;

    // The cache's usual place: a file in the data folder's Duplicates folder (empty without a data folder).
    static std::filesystem::path defaultPath();

    // Reads path. A missing file gives an empty cache; a damaged or foreign one
    // an empty cache and a note saying why it was not used.
    static DigestCache load(const std::filesystem::path& path, std::string& note);

    // Safe from several threads while nothing is put or touched.
    const CachedDigest* find(const DigestKey& key) const;
    // Notes that a scan used the entry, so that save keeps it before others.
    void touch(const DigestKey& key);
    // Adds or replaces an entry; what is known of the file is kept (a first block
    // learnt later does not drop the whole digest of the same file).
    void put(const DigestKey& key, const CachedDigest& digest);
    std::size_t size() const { return entries_.size(); }

    // Writes the cache atomically. Beyond kMaxEntries, entries neither put nor
    // touched since load are left out.
    platform::Status save(const std::filesystem::path& path) const;

    // The bytes save writes, and their reading (nullopt on any fault), for tests and fuzzing.
    std::string serialize() const;
    static std::optional<DigestCache> parse(std::string_view bytes);

private:
    struct Entry {
        CachedDigest digest;
        bool used = false; // put or touched since load
    };
    std::unordered_map<DigestKey, Entry, DigestKeyHash> entries_;
};

} // namespace duplicates
