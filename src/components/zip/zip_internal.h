#pragma once
// Records of the zip format and the files they live in; shared by the zip_*.cpp
// files only.
#include "components/zip/zip_master.h"
#include "platform/file.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace zip {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kEnd64LocatorSig = 0x07064b50;
constexpr std::uint32_t kDescriptorSig = 0x08074b50; // also the split-set mark at the start of part 1
constexpr std::uint16_t kFlagEncrypted = 0x0001;
constexpr std::uint16_t kFlagDescriptor = 0x0008;
constexpr std::uint16_t kFlagUtf8 = 0x0800;
constexpr std::uint16_t kMethodStored = 0;
constexpr std::uint16_t kMethodDeflated = 8;
constexpr std::uint16_t kMethodAes = 99;
constexpr std::size_t kBufferSize = 256 * 1024;

// Little-endian field reader over a byte range; every read is bounds-checked.
class ByteReader {
public:
    explicit ByteReader(std::string_view data) : data_(data) {}
    bool has(std::size_t n) const { return data_.size() - pos_ >= n; }
    std::uint16_t u16() { return static_cast<std::uint16_t>(take(2)); }
    std::uint32_t u32() { return static_cast<std::uint32_t>(take(4)); }
    std::uint64_t u64() { return take(8); }
    std::string_view bytes(std::size_t n) {
        if (!has(n)) {
            failed_ = true;
            pos_ = data_.size();
            return {};
        }
        auto out = data_.substr(pos_, n);
        pos_ += n;
        return out;
    }
    std::size_t position() const { return pos_; }
    bool failed() const { return failed_; }

private:
    std::uint64_t take(int n) {
        if (!has(static_cast<std::size_t>(n))) {
            failed_ = true;
            pos_ = data_.size();
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(data_[pos_ + static_cast<std::size_t>(i)]);
        pos_ += static_cast<std::size_t>(n);
        return v;
    }
    std::string_view data_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

inline void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
inline void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
inline void put64(std::string& out, std::uint64_t v) {
    put32(out, static_cast<std::uint32_t>(v));
    put32(out, static_cast<std::uint32_t>(v >> 32));
}

// One central-directory record as stored (sizes and offsets already widened by
// the Zip64 extra field, which `extra` no longer holds).
struct RawEntry {
    std::uint16_t versionMadeBy = 0;
    std::uint16_t versionNeeded = 20;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint32_t dosTime = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint32_t disk = 0;
    std::uint64_t localOffset = 0;
    std::uint16_t internalAttr = 0;
    std::uint32_t externalAttr = 0;
    std::string name;    // raw bytes
    std::string extra;   // without the Zip64 field
    std::string comment; // raw bytes
    // WinZip AES (extra 0x9901)
    int aesStrength = 0; // 1, 2, 3 for 128, 192, 256 bits; 0 when not AES
    int aesVersion = 0;  // 1 (AE-1, CRC kept) or 2 (AE-2, CRC 0)
    std::uint16_t aesMethod = 0;
    std::string unicodeName; // from extra 0x7075 when its CRC fits the raw name
};

// A whole directory as read from the end of an archive.
struct Directory {
    std::vector<RawEntry> raw;
    std::string comment;
    int volumes = 1; // parts of the set (1 for an ordinary archive)
    std::uint64_t totalSize = 0;
    std::uint64_t shift = 0; // bytes prepended before the archive (self-extractor stubs)
};

// The parts of a split set (or the one file of an ordinary archive), read as one
// stream: a read that reaches the end of a part goes on at the start of the next.
class VolumeReader {
public:
    VolumeReader() = default;
    VolumeReader(const VolumeReader&) = delete;
    VolumeReader& operator=(const VolumeReader&) = delete;

    // Opens the last part (the .zip) only.
    Error open(const std::string& path);
    // Opens the parts before the last (name.z01 ...), once the directory says how many.
    Error openParts(int volumes);
    std::uint64_t size(int disk) const;
    int volumes() const { return static_cast<int>(files_.size()); }
    std::uint64_t totalSize() const;
    const std::string& path() const { return path_; }
    // Lets go of every part: Windows refuses to rename over a file still open.
    void close() { files_.clear(); }

    // Reads exactly n bytes at (disk, offset), continuing into later parts.
    bool read(std::uint32_t disk, std::uint64_t offset, void* buffer, std::size_t n);
    // Like read(), then moves (disk, offset) past what was read.
    bool readOn(std::uint32_t& disk, std::uint64_t& offset, void* buffer, std::size_t n);
    // Up to n bytes at (disk, offset), within that part only; 0 on failure or at its end.
    std::size_t readSome(std::uint32_t disk, std::uint64_t offset, void* buffer, std::size_t n);

private:
    std::string path_;
    std::vector<platform::File> files_;
    std::vector<std::uint64_t> sizes_;
};

// Name of part `disk` (0-based) of a set of `volumes` parts whose last part is path.
std::string volumeName(const std::string& path, int disk, int volumes);

// Reads the end records and the central directory.
Error readDirectory(VolumeReader& in, Directory& dir);

// A name or path for a message: control bytes (newline, escape ...) shown as \n, \x1b.
std::string shown(std::string_view text);
// shown(name) in double quotes.
inline std::string quotedName(std::string_view name) {
    return "\"" + shown(name) + "\"";
}

// The display form of a stored name (UTF-8, '/' separators).
std::string displayName(const RawEntry& raw);
ZipEntry toEntry(const RawEntry& raw);

// Code page 437 to UTF-8 (the legacy name encoding of DOS and Windows zip tools).
std::string cp437ToUtf8(std::string_view bytes);

// Serialised records. `zip64` asks for a Zip64 extra field even where the values fit.
bool needsZip64(const RawEntry& e);
std::string localHeader(const RawEntry& e, bool zip64);
std::string centralRecord(const RawEntry& e);
// The end records: Zip64 end and locator when needed, then the classic end record.
struct EndInfo {
    std::uint32_t thisDisk = 0;
    std::uint32_t cdDisk = 0;
    std::uint64_t entriesOnDisk = 0;
    std::uint64_t entries = 0;
    std::uint64_t cdSize = 0;
    std::uint64_t cdOffset = 0;
    std::uint64_t end64Offset = 0; // where the Zip64 end record starts (on thisDisk)
    std::string comment;
};
bool endNeedsZip64(const EndInfo& info);
std::string endRecords(const EndInfo& info);

// Extra-field helpers.
std::string withoutExtraField(std::string_view extra, std::uint16_t id);
std::string aesExtra(int strength, std::uint16_t method);

// The relative path an entry may be written to, with '/' separators, or an empty
// string when the name would leave the target folder (.., absolute, drive letter,
// NUL bytes). Leading "./" parts are dropped.
std::string safeRelativePath(const std::string& name);

// Password material lives here; wiped on destruction.
struct SecretString {
    std::string value;
    SecretString() = default;
    explicit SecretString(std::string v) : value(std::move(v)) {}
    ~SecretString();
    SecretString(const SecretString&) = delete;
    SecretString& operator=(const SecretString&) = delete;
    void assign(const std::string& v);
    void wipe();
};

} // namespace zip
