/*
 * Keeps file digests between scans in a map keyed by five file facts, and writes it as a binary
 * file that parse rebuilds. The layout is a 24-byte header (magic, version, entry size, count),
 * fixed 73-byte entries, and a little-endian CRC-32 of all preceding bytes. Entries marked used,
 * by put or touch since load, are written first when the cache is trimmed to kMaxEntries.
 */
#include "duplicates/digest_cache.h"

#include "components/crc/crc32.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "shell/data_folders.h"

#include <cstring>
#include <vector>

namespace duplicates {

namespace fs = std::filesystem;

namespace {

constexpr char kMagic[8] = {'O', 'R', 'V', 'D', 'I', 'G', 'S', 'T'};
constexpr std::uint32_t kVersion = 1;
constexpr std::size_t kHeaderSize = 8 + 4 + 4 + 8; // magic, version, entry size, count
// device, inode, size, last write, change, flags, first block, whole
constexpr std::size_t kEntrySize = 5 * 8 + 1 + 16 + 16;
constexpr std::size_t kTrailerSize = 4; // CRC-32 of everything before it

enum Flags : unsigned char {
    kComplete = 1,
    kHasWhole = 2,
};

// Writes the low bytes of value, least significant first; getLe reverses it by reading from the
// last byte down.
void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

std::uint64_t getLe(const unsigned char* in, int bytes) {
    std::uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | in[i];
    return v;
}

} // namespace

DigestKey DigestKey::of(const platform::FileDetails& d) {
    return {d.device, d.inode, d.size, d.lastWrite.time_since_epoch().count(),
            d.change.time_since_epoch().count()};
}

std::size_t DigestKeyHash::operator()(const DigestKey& k) const {
    // Mixes the five key fields in a fixed order, so equal keys hash alike as operator== requires.
    std::uint64_t h = 1469598103934665603ull;
    for (std::uint64_t v : {k.device, k.inode, k.size, static_cast<std::uint64_t>(k.lastWrite),
                            static_cast<std::uint64_t>(k.change)}) {
        h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
}

fs::path DigestCache::defaultPath() {
    return shell::digestCacheFile();
}

DigestCache DigestCache::load(const fs::path& path, std::string& note) {
    std::error_code ec;
    // symlink_status sees a link itself, so a dangling link counts as present and then fails to
    // read, giving a note instead of a silent empty cache.
    if (path.empty() || !fs::exists(fs::symlink_status(path, ec))) return {};
    auto bytes = platform::readWholeFile(path);
    if (!bytes) {
        note = "The digest cache " + platform::utf8Of(path) + " could not be read (" +
               bytes.failure().text() + "); every file is read.";
        return {};
    }
    auto cache = parse(*bytes);
    if (!cache) {
        note = "The digest cache " + platform::utf8Of(path) +
               " is damaged or not ours; it was ignored and every file is read.";
        return {};
    }
    return std::move(*cache);
}

const CachedDigest* DigestCache::find(const DigestKey& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : &it->second.digest;
}

void DigestCache::touch(const DigestKey& key) {
    if (auto it = entries_.find(key); it != entries_.end()) it->second.used = true;
}

void DigestCache::put(const DigestKey& key, const CachedDigest& digest) {
    auto [it, added] = entries_.try_emplace(key);
    Entry& e = it->second;
    // A new entry, or one whose first block or complete flag differs, is replaced whole; otherwise
    // a known whole digest is kept unless the new one brings its own.
    if (added || e.digest.firstBlock != digest.firstBlock || e.digest.complete != digest.complete) {
        e.digest = digest;
    } else if (digest.hasWhole) {
        e.digest.hasWhole = true;
        e.digest.whole = digest.whole;
    }
    e.used = true;
}

std::string DigestCache::serialize() const {
    std::vector<const std::pair<const DigestKey, Entry>*> kept;
    kept.reserve(entries_.size());
    for (const auto& e : entries_)
        if (e.second.used) kept.push_back(&e);
    // Unused entries fill only the room that used ones left; which unused entries stay follows the
    // map's own order.
    for (const auto& e : entries_)
        if (!e.second.used && kept.size() < kMaxEntries) kept.push_back(&e);
    // Reached only when used entries alone exceed kMaxEntries; then some used entries are dropped
    // too.
    if (kept.size() > kMaxEntries) kept.resize(kMaxEntries);

    std::string out;
    out.reserve(kHeaderSize + kept.size() * kEntrySize + kTrailerSize);
    out.append(kMagic, sizeof kMagic);
    putLe(out, kVersion, 4);
    putLe(out, kEntrySize, 4);
    putLe(out, kept.size(), 8);
    for (const auto* e : kept) {
        const DigestKey& k = e->first;
        const CachedDigest& d = e->second.digest;
        for (std::uint64_t v : {k.device, k.inode, k.size, static_cast<std::uint64_t>(k.lastWrite),
                                static_cast<std::uint64_t>(k.change)})
            putLe(out, v, 8);
        out.push_back(static_cast<char>((d.complete ? kComplete : 0) | (d.hasWhole ? kHasWhole : 0)));
        out.append(reinterpret_cast<const char*>(d.firstBlock.data()), d.firstBlock.size());
        out.append(reinterpret_cast<const char*>(d.whole.data()), d.whole.size());
    }
    putLe(out, crc::crc32(out), 4);
    return out;
}

std::optional<DigestCache> DigestCache::parse(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    if (bytes.size() < kHeaderSize + kTrailerSize || std::memcmp(in, kMagic, sizeof kMagic) != 0 ||
        getLe(in + 8, 4) != kVersion || getLe(in + 12, 4) != kEntrySize)
        return std::nullopt;
    const std::uint64_t count = getLe(in + 16, 8);
    // count is checked against the room the file holds before it is multiplied, so count *
    // kEntrySize cannot wrap; 174 bytes hold 24 + 2 * 73 + 4, giving exactly two entries.
    if (count > (bytes.size() - kHeaderSize - kTrailerSize) / kEntrySize ||
        kHeaderSize + count * kEntrySize + kTrailerSize != bytes.size())
        return std::nullopt;
    const std::size_t body = bytes.size() - kTrailerSize;
    // The CRC covers header and entries, so any changed byte rejects the file before an entry is
    // built.
    if (crc::crc32(bytes.substr(0, body)) != getLe(in + body, 4)) return std::nullopt;
    DigestCache cache;
    cache.entries_.reserve(static_cast<std::size_t>(count));
    for (const unsigned char* p = in + kHeaderSize; p < in + body; p += kEntrySize) {
        DigestKey k{getLe(p, 8), getLe(p + 8, 8), getLe(p + 16, 8),
                    static_cast<std::int64_t>(getLe(p + 24, 8)), static_cast<std::int64_t>(getLe(p + 32, 8))};
        const unsigned char flags = p[40];
        // Unknown flag bits mark the file as not written by serialize, and the whole cache is
        // refused.
        if (flags & ~(kComplete | kHasWhole)) return std::nullopt;
        CachedDigest d;
        d.complete = flags & kComplete;
        d.hasWhole = flags & kHasWhole;
        std::memcpy(d.firstBlock.data(), p + 41, 16);
        std::memcpy(d.whole.data(), p + 57, 16);
        // A repeated key keeps the last entry read; every loaded entry starts unused.
        cache.entries_[k].digest = d;
    }
    return cache;
}

platform::Status DigestCache::save(const fs::path& path) const {
    if (path.empty())
        return platform::Failure::of(std::errc::invalid_argument, "no digest cache file is named");
    return platform::writeFileAtomically(path, serialize());
}

} // namespace duplicates
