/*
 * Reads and writes the ZIP container layout. VolumeReader presents a split archive as parts
 * addressed by disk number and offset, and open must succeed before openParts or readDirectory.
 * readDirectory finds the end record (and any Zip64 end record) in the last part and opens the
 * earlier parts it names. It then streams the central directory into RawEntry records and refuses
 * entries whose data overlap. toEntry and displayName turn raw records into ZipEntry values, while
 * localHeader, centralRecord and endRecords write records back out, adding Zip64 fields only when
 * values reach the saturation markers. Other helpers reduce entry names to relative paths, escape
 * text for display and wipe secrets.
 */
#include "components/zip/zip_internal.h"
#include "platform/crypto.h"
#include "platform/paths.h"

#include <algorithm>
#include <zlib.h>

namespace zip {

namespace {

Error damaged(const std::string& path, const std::string& what) {
    return {ErrorCode::Damaged, "The archive " + path + " is damaged: " + what + "."};
}

// An archive part: a plain file (a link the caller named is followed), with its size.
Error openPart(const std::string& path, platform::File& file, std::uint64_t& size) {
    // The size is asked for only when open succeeded; otherwise the open failure flows into
    // length, so one check covers both.
    auto opened = platform::File::open(path, platform::OpenMode::ReadNamed);
    platform::Result<std::uint64_t> length = opened ? opened->size() : opened.failure();
    if (!length) {
        const platform::Failure& failure = length.failure();
        // Only a missing file maps to NotFound, which openParts turns into a missing-part message;
        // every other failure is OpenFailed.
        return {failure.code == std::errc::no_such_file_or_directory ? ErrorCode::NotFound
                                                                     : ErrorCode::OpenFailed,
                failure.message};
    }
    file = std::move(*opened);
    size = *length;
    return {};
}

} // namespace

Error VolumeReader::open(const std::string& path) {
    // Resets the reader to one part, the named file, which stays the last part when openParts
    // later adds the others.
    path_ = path;
    files_.clear();
    sizes_.clear();
    platform::File file;
    std::uint64_t size = 0;
    if (Error error = openPart(path, file, size)) return error;
    files_.push_back(std::move(file));
    sizes_.push_back(size);
    return {};
}

// Needs a successful open first, because files_.back() is taken as the last part. Parts 0 to
// volumes-2 are opened by volumeName. Members change only after all of them open, so a failure
// leaves the reader as it was.
Error VolumeReader::openParts(int volumes) {
    std::vector<platform::File> files;
    std::vector<std::uint64_t> sizes;
    for (int disk = 0; disk + 1 < volumes; ++disk) {
        std::string name = volumeName(path_, disk, volumes);
        platform::File file;
        std::uint64_t size = 0;
        if (Error error = openPart(name, file, size)) {
            if (error.code == ErrorCode::NotFound)
                error.message = "Part " + std::to_string(disk + 1) + " of " + std::to_string(volumes) +
                                " of the split archive is missing: " + name + ".";
            return error;
        }
        files.push_back(std::move(file));
        sizes.push_back(size);
    }
    // The last part is moved out of files_ here, and files_ is replaced two lines on, so the
    // moved-from slot is never read.
    files.push_back(std::move(files_.back()));
    sizes.push_back(sizes_.back());
    files_ = std::move(files);
    sizes_ = std::move(sizes);
    return {};
}

std::uint64_t VolumeReader::size(int disk) const {
    // An out-of-range disk reads as size 0.
    return disk >= 0 && disk < volumes() ? sizes_[static_cast<std::size_t>(disk)] : 0;
}

std::uint64_t VolumeReader::totalSize() const {
    std::uint64_t total = 0;
    for (auto s : sizes_)
        total += s;
    return total;
}

// Takes disk and offset by value, so readOn's advancing does not reach the caller.
bool VolumeReader::read(std::uint32_t disk, std::uint64_t offset, void* buffer, std::size_t n) {
    return readOn(disk, offset, buffer, n);
}

// Reads n bytes from offset on disk, crossing into later parts as needed, and leaves disk and
// offset just past the data. An offset beyond a part's size rolls into the next part: with sizes
// {100, 50}, disk 0 offset 120 becomes disk 1 offset 20. Fails when it runs past the last part, or
// when a read fails or returns 0 bytes.
bool VolumeReader::readOn(std::uint32_t& disk, std::uint64_t& offset, void* buffer, std::size_t n) {
    auto* out = static_cast<char*>(buffer);
    while (n > 0) {
        if (disk >= files_.size()) return false;
        std::uint64_t size = sizes_[disk];
        if (offset >= size) {
            offset -= size;
            ++disk;
            continue;
        }
        // Each read stops at the part's end. With sizes {100, 50}, 30 bytes at disk 0 offset 90
        // read 10 bytes, then roll to disk 1 offset 0 for the other 20.
        std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(n, size - offset));
        auto got = files_[disk].readAt(offset, out, piece);
        if (!got || *got == 0) return false;
        out += *got;
        n -= *got;
        offset += *got;
    }
    return true;
}

// One read within one part, clamped to that part's end. A short count is possible, and 0 means out
// of range or a failed read.
std::size_t VolumeReader::readSome(std::uint32_t disk, std::uint64_t offset, void* buffer, std::size_t n) {
    if (disk >= files_.size() || offset >= sizes_[disk]) return 0;
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, sizes_[disk] - offset));
    return files_[disk].readAt(offset, buffer, n).valueOr(0);
}

// The last disk is the named path itself. An earlier disk d takes the path minus what
// extensionPart returns, plus .z and d+1 in at least two digits, so disk 0 of 3 gets the suffix
// .z01.
std::string volumeName(const std::string& path, int disk, int volumes) {
    if (disk + 1 >= volumes) return path;
    std::string ext = platform::extensionPart(path);
    std::string stem = path.substr(0, path.size() - ext.size());
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ".z%02d", disk + 1);
    return stem + suffix;
}

namespace {

// Fields of the classic end record, replaced by the Zip64 end record's wider values when one is
// found.
struct EndRecord {
    std::uint64_t position = 0; // of the classic end record in the last part
    std::uint32_t thisDisk = 0;
    std::uint32_t cdDisk = 0;
    std::uint64_t entries = 0;
    std::uint64_t cdSize = 0;
    std::uint64_t cdOffset = 0;
    std::uint64_t cdEnd = 0; // where the directory ends in the last part (end record or Zip64 end)
    std::string comment;
};

// Finds the classic end record in the tail of the last part.
bool findEnd(VolumeReader& in, EndRecord& end, Error& error) {
    int last = in.volumes() - 1;
    std::uint64_t size = in.size(last);
    // The record is 22 bytes plus a comment of at most 65535 bytes, so it must start within the
    // last 22 + 65535 bytes of the part.
    std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 22 + 65535));
    std::string tail(tailSize, '\0');
    if (tailSize < 22 || !in.read(static_cast<std::uint32_t>(last), size - tailSize, tail.data(), tailSize)) {
        error = {ErrorCode::NotAZip, in.path() + " is not a zip archive (it is too short)."};
        return false;
    }
    std::optional<std::size_t> found;
    // Scans start positions from tailSize-22 down to 0. A signature whose comment ends exactly at
    // the end of the tail wins at once. Otherwise the first one met whose comment still fits,
    // which is the one nearest the end, is kept while the scan looks further back for an exact
    // one.
    for (std::size_t i = tailSize - 22 + 1; i-- > 0;) {
        if (tail.compare(i, 4, "PK\x05\x06") != 0) continue;
        ByteReader r(std::string_view(tail).substr(i + 20, 2));
        std::size_t commentLength = r.u16();
        if (i + 22 + commentLength == tailSize) {
            found = i;
            break;
        }
        if (!found && i + 22 + commentLength <= tailSize)
            found = i; // trailing bytes after the comment: accept the last plausible one
    }
    if (!found) {
        error = {ErrorCode::NotAZip, in.path() + " is not a zip archive (no end of central directory)."};
        return false;
    }
    ByteReader r(std::string_view(tail).substr(*found + 4));
    // position is an offset within the last part, not within the whole archive.
    end.position = size - tailSize + *found;
    end.thisDisk = r.u16();
    end.cdDisk = r.u16();
    // Skips the entries-on-this-disk count; only the total is kept.
    r.u16();
    end.entries = r.u16();
    end.cdSize = r.u32();
    end.cdOffset = r.u32();
    std::size_t commentLength = r.u16();
    end.comment = std::string(r.bytes(std::min(commentLength, tailSize - *found - 22)));
    // Without Zip64 the directory ends where the end record starts.
    end.cdEnd = end.position;

    // A Zip64 locator sits right before the classic record.
    if (end.position >= 20) {
        char loc[20];
        if (in.read(static_cast<std::uint32_t>(last), end.position - 20, loc, 20) &&
            std::memcmp(loc, "PK\x06\x07", 4) == 0) {
            ByteReader lr(std::string_view(loc, 20).substr(4));
            std::uint32_t end64Disk = lr.u32();
            std::uint64_t end64Offset = lr.u64();
            std::uint32_t totalDisks = lr.u32();
            // totalDisks is bounded to 65535 and must exceed the disk that holds the Zip64 end
            // record.
            if (totalDisks == 0 || totalDisks > 65535 || end64Disk >= totalDisks) {
                error = damaged(in.path(), "its Zip64 locator is invalid");
                return false;
            }
            // Parts are opened before the Zip64 end record is read, since end64Disk may name an
            // earlier part. openParts keeps the last part last, so volumes()-1 still names it
            // afterwards.
            if (totalDisks > 1) {
                error = in.openParts(static_cast<int>(totalDisks));
                if (error) return false;
            }
            char rec[56];
            if (!in.read(end64Disk, end64Offset, rec, 56) || std::memcmp(rec, "PK\x06\x06", 4) != 0) {
                // Some writers count the offset from a stub; look right before the locator.
                std::uint64_t guess = end.position >= 20 + 56 ? end.position - 20 - 56 : 0;
                if (end.position < 20 + 56 ||
                    !in.read(static_cast<std::uint32_t>(in.volumes() - 1), guess, rec, 56) ||
                    std::memcmp(rec, "PK\x06\x06", 4) != 0) {
                    error = damaged(in.path(), "its Zip64 end record is missing");
                    return false;
                }
                end64Offset = guess;
                end64Disk = static_cast<std::uint32_t>(in.volumes() - 1);
            }
            // Skips the signature, record size and both version fields (16 bytes) to reach the
            // disk numbers; the entries-on-this-disk count is skipped as in the classic record.
            ByteReader zr(std::string_view(rec, 56).substr(16));
            end.thisDisk = zr.u32();
            end.cdDisk = zr.u32();
            zr.u64();
            end.entries = zr.u64();
            end.cdSize = zr.u64();
            end.cdOffset = zr.u64();
            // cdEnd moves to the Zip64 end record only when that record lies in the last part,
            // where end.position is measured.
            if (end64Disk == static_cast<std::uint32_t>(in.volumes() - 1)) end.cdEnd = end64Offset;
        }
    }
    return true;
}

// CRC-32 of the raw name, compared with the one stored in a Unicode name field so that a field
// written for a different raw name is ignored.
std::uint32_t nameCrc(std::string_view s) {
    return static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(s.data()), static_cast<uInt>(s.size())));
}

// Reads the extra fields of a central record: widens sizes from Zip64, notes AES
// and Unicode names, and returns the field list without the Zip64 field.
bool parseCentralExtra(std::string_view extra, RawEntry& e, bool usize32, bool csize32, bool offset32,
                       bool disk16) {
    ByteReader r(extra);
    std::string kept;
    while (r.has(4)) {
        std::size_t start = r.position();
        std::uint16_t id = r.u16();
        std::uint16_t len = r.u16();
        if (!r.has(len)) break; // a cut field at the end: ignore it, as other readers do
        std::string_view body = r.bytes(len);
        ByteReader b(body);
        // The Zip64 field holds 64-bit values only for the 32-bit fields that were saturated, in
        // the fixed order uncompressed, compressed, offset, disk. With only the offset saturated,
        // its body is one u64. A body too short for what is flagged fails the entry. The field is
        // not kept in extra, so centralRecord can rebuild it without a duplicate.
        if (id == 0x0001) {
            if (usize32) e.uncompressedSize = b.u64();
            if (csize32) e.compressedSize = b.u64();
            if (offset32) e.localOffset = b.u64();
            if (disk16) e.disk = b.u32();
            if (b.failed()) return false;
            continue;
        }
        // Fields too short for their layout are still kept below, only not interpreted.
        if (id == 0x9901 && len >= 7) {
            e.aesVersion = b.u16();
            b.u16(); // "AE"
            e.aesStrength = static_cast<unsigned char>(b.bytes(1)[0]);
            e.aesMethod = b.u16();
        } else if (id == 0x7075 && len >= 5) {
            int version = static_cast<unsigned char>(b.bytes(1)[0]);
            std::uint32_t crc = b.u32();
            std::string_view text = body.substr(5);
            // The Unicode name is taken only when its version is 1, its CRC matches the raw name
            // and the text is valid UTF-8.
            if (version == 1 && crc == nameCrc(e.name) && platform::isValidUtf8(text))
                e.unicodeName = std::string(text);
        }
        // Kept fields are copied whole, header included.
        kept.append(extra.substr(start, 4 + len));
    }
    e.extra = std::move(kept);
    return true;
}

} // namespace

namespace {

// The central directory, pulled in bounded pieces as records are parsed, so a
// declared size is never allocated before the records behind it prove real.
class DirectoryStream {
public:
    DirectoryStream(VolumeReader& in, std::uint32_t disk, std::uint64_t offset, std::uint64_t size)
        : in_(in), disk_(disk), offset_(offset), left_(size) {}
    // Makes n bytes from the current record start available; false when the directory ends first.
    bool need(std::size_t n) {
        // buffer_ still holds bytes before start_ that were already parsed. When the current
        // record is not all there, those bytes are dropped first, so the buffer does not grow with
        // parsed records.
        if (buffer_.size() - start_ >= n) return true;
        buffer_.erase(0, start_);
        start_ = 0;
        std::size_t missing = n - buffer_.size();
        // Asking for more than the directory's declared remainder means the directory ends inside
        // this record.
        if (missing > left_) return false;
        // Reads at least kPiece (1 MiB) unless less is left. A 46-byte need on an empty buffer
        // with 10 MiB left reads 1 MiB, and later records are served from it without further
        // reads.
        std::size_t piece =
            static_cast<std::size_t>(std::min<std::uint64_t>(left_, std::max<std::size_t>(missing, kPiece)));
        std::size_t old = buffer_.size();
        buffer_.resize(old + piece);
        // readOn advances disk_ and offset_, so the directory may run on into the next part.
        if (!in_.readOn(disk_, offset_, buffer_.data() + old, piece)) {
            // Recorded so callers can tell a read failure from a directory that ends early.
            failedRead_ = true;
            return false;
        }
        left_ -= piece;
        return true;
    }
    // The view points into buffer_ and is good only until the next need, which may erase or
    // reallocate it.
    std::string_view record(std::size_t n) const { return std::string_view(buffer_).substr(start_, n); }
    void consume(std::size_t n) { start_ += n; }
    bool failedRead() const { return failedRead_; }

private:
    static constexpr std::size_t kPiece = 1 << 20;
    VolumeReader& in_;
    std::uint32_t disk_;
    std::uint64_t offset_;
    std::uint64_t left_;
    std::string buffer_;
    std::size_t start_ = 0;
    bool failedRead_ = false;
};

// Entries whose data would overlap (or share a local header) make a small archive
// expand without bound; careful readers refuse them.
Error checkNoOverlap(const VolumeReader& in, const Directory& dir, std::uint64_t cdStart) {
    // partStart[d] is the global offset where part d begins: sizes {100, 50} give {0, 100, 150}.
    // Each entry's disk must already be known to be below volumes().
    std::vector<std::uint64_t> partStart(static_cast<std::size_t>(in.volumes()) + 1, 0);
    for (int d = 0; d < in.volumes(); ++d)
        partStart[static_cast<std::size_t>(d) + 1] = partStart[static_cast<std::size_t>(d)] + in.size(d);
    struct Span {
        std::uint64_t start, end;
        std::size_t index;
    };
    std::vector<Span> spans;
    spans.reserve(dir.raw.size());
    for (std::size_t i = 0; i < dir.raw.size(); ++i) {
        const RawEntry& e = dir.raw[i];
        // dir.shift moves recorded offsets to where the data actually sits; it stays 0 for a split
        // archive.
        std::uint64_t start = partStart[e.disk] + e.localOffset + dir.shift;
        // A local header and the data are the least an entry takes.
        std::uint64_t length = 30 + e.compressedSize;
        // Catches the sums wrapping around: a start below its part's base, or a length or end that
        // overflows.
        if (start < partStart[e.disk] || length < e.compressedSize || start + length < start)
            return damaged(in.path(), "entry " + std::to_string(i + 1) + " lies beyond the end of the file");
        spans.push_back({start, start + length, i});
    }
    // After sorting by start, each span must end by the next span's start, or for the last span by
    // the directory's start. Comparing neighbours is enough once sorted: spans [0,130) and
    // [120,200) fail because 130 > 120.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.start < b.start; });
    for (std::size_t i = 0; i < spans.size(); ++i) {
        std::uint64_t limit = i + 1 < spans.size() ? spans[i + 1].start : cdStart;
        if (spans[i].end > limit) {
            std::size_t other = i + 1 < spans.size() ? spans[i + 1].index : spans[i].index;
            std::string what =
                i + 1 < spans.size()
                    ? "entries " + std::to_string(std::min(spans[i].index, other) + 1) + " and " +
                          std::to_string(std::max(spans[i].index, other) + 1) + " overlap"
                    : "entry " + std::to_string(spans[i].index + 1) + " overlaps its directory";
            return damaged(in.path(), what);
        }
    }
    return {};
}

Error readDirectoryRecords(VolumeReader& in, Directory& dir) {
    EndRecord end;
    Error error;
    if (!findEnd(in, end, error)) return error;
    // The part count is thisDisk + 1; part numbers from 65535 up are refused.
    if (end.thisDisk >= 65535) return damaged(in.path(), "it claims too many parts");
    int volumes = static_cast<int>(end.thisDisk) + 1;
    // findEnd may already have opened the parts named by the Zip64 locator; they are opened again
    // only when the count differs.
    if (volumes > 1 && in.volumes() != volumes) {
        if ((error = in.openParts(volumes))) return error;
    }
    if (end.cdDisk > end.thisDisk)
        return damaged(in.path(), "its directory starts on a part that does not exist");
    dir.volumes = volumes;
    dir.totalSize = in.totalSize();
    dir.comment = end.comment;
    // Only a single-part archive gets a shift. cdEnd - cdSize is where the directory must start,
    // and the gap to the recorded cdOffset is the shift. Example: cdEnd 1000, cdSize 200 and
    // cdOffset 700 give shift 100, so every recorded offset is read 100 bytes further on.
    if (volumes == 1) {
        // Checked first so the subtraction for the shift cannot wrap.
        if (end.cdOffset > end.cdEnd || end.cdSize > end.cdEnd - end.cdOffset)
            return damaged(in.path(), "its directory lies beyond the end of the file");
        dir.shift = end.cdEnd - end.cdSize - end.cdOffset;
    }
    // A central record is at least 46 bytes, so a directory of cdSize bytes holds at most cdSize /
    // 46 + 1 entries: 100 bytes allow 3, and 0 bytes allow none.
    if (end.cdSize > dir.totalSize || end.entries > end.cdSize / 46 + (end.cdSize == 0 ? 0 : 1))
        return damaged(in.path(), "its directory size and entry count do not fit");
    if (end.cdOffset > in.size(static_cast<int>(end.cdDisk)))
        return damaged(in.path(), "its directory lies beyond the end of its part");

    // The stream reads at most cdSize bytes, starting at the shifted offset on the directory's
    // part.
    DirectoryStream stream(in, end.cdDisk, end.cdOffset + dir.shift, end.cdSize);
    // The reserve is capped at 4096 so a large declared count costs no memory until its records
    // are actually parsed.
    dir.raw.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(end.entries, 4096)));
    for (std::uint64_t i = 0; i < end.entries; ++i) {
        auto cut = [&] {
            return stream.failedRead() ? damaged(in.path(), "its directory cannot be read in full")
                                       : damaged(in.path(), "its directory ends in the middle of entry " +
                                                                std::to_string(i + 1));
        };
        // The 46-byte fixed part comes first, to learn the lengths of the name, extra and comment.
        if (!stream.need(46)) return cut();
        ByteReader r(stream.record(46));
        if (r.u32() != kCentralSig)
            return damaged(in.path(), "entry " + std::to_string(i + 1) + " of its directory is not valid");
        RawEntry e;
        e.versionMadeBy = r.u16();
        e.versionNeeded = r.u16();
        e.flags = r.u16();
        e.method = r.u16();
        e.dosTime = r.u32();
        e.crc = r.u32();
        e.compressedSize = r.u32();
        e.uncompressedSize = r.u32();
        std::size_t nameLength = r.u16(), extraLength = r.u16(), commentLength = r.u16();
        e.disk = r.u16();
        e.internalAttr = r.u16();
        e.externalAttr = r.u32();
        e.localOffset = r.u32();
        // All three lengths are 16-bit, so a record is at most 46 + 3 * 65535 bytes.
        std::size_t length = 46 + nameLength + extraLength + commentLength;
        if (!stream.need(length)) return cut();
        ByteReader rest(stream.record(length).substr(46));
        e.name = std::string(rest.bytes(nameLength));
        // extra views the stream's buffer and is parsed before the next need call can move it.
        std::string_view extra = rest.bytes(extraLength);
        e.comment = std::string(rest.bytes(commentLength));
        // A 32-bit field at 0xffffffff, or a disk at 0xffff, means its real value is in the Zip64
        // field.
        if (!parseCentralExtra(extra, e, e.uncompressedSize == 0xffffffff, e.compressedSize == 0xffffffff,
                               e.localOffset == 0xffffffff, e.disk == 0xffff))
            return damaged(in.path(), "the Zip64 field of entry " + std::to_string(i + 1) + " is cut short");
        stream.consume(length);
        // Checked after the Zip64 field, which can widen disk; checkNoOverlap relies on this bound
        // to index partStart.
        if (e.disk >= static_cast<std::uint32_t>(volumes))
            return damaged(in.path(), "entry " + std::to_string(i + 1) + " starts on a missing part");
        dir.raw.push_back(std::move(e));
    }
    // The directory's start as a global offset: its offset in its part plus the sizes of all
    // earlier parts.
    std::uint64_t cdStart = end.cdOffset + dir.shift;
    for (std::uint32_t d = 0; d < end.cdDisk; ++d)
        cdStart += in.size(static_cast<int>(d));
    return checkNoOverlap(in, dir, cdStart);
}

} // namespace

Error readDirectory(VolumeReader& in, Directory& dir) {
    // dir is reset on entry and on every failure, so a caller never sees a partly filled
    // Directory.
    dir = Directory{};
    try {
        Error error = readDirectoryRecords(in, dir);
        if (error) dir = Directory{};
        return error;
    } catch (const std::bad_alloc&) {
        dir = Directory{};
        return {ErrorCode::Damaged, "The archive " + in.path() + " needs more memory than is available."};
    }
}

// Bytes below 0x80 pass through. Each other byte is looked up in the table at its value minus 0x80
// and written as two or three UTF-8 bytes, since a char16_t value needs at most three.
std::string cp437ToUtf8(std::string_view bytes) {
    static const char16_t high[128] = {
        0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
        0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
        0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
        0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
        0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
        0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
        0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
        0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
        0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
        0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
        0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        char32_t cp = c < 0x80 ? c : high[c - 0x80];
        // Example of the encoding: code point 0x100 gives 0xC4 0x80, and 0x2000 gives 0xE2 0x80
        // 0x80.
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

std::string displayName(const RawEntry& raw) {
    std::string name;
    // The host is the high byte of versionMadeBy.
    int host = raw.versionMadeBy >> 8;
    bool dosHost = host == 0 || host == 6 || host == 10 || host == 14;
    // The name is chosen in this order: a checked Unicode name field, then a valid name flagged
    // UTF-8, then an unflagged valid UTF-8 name from a host outside the dosHost set. Otherwise the
    // raw bytes are converted from the code page, so a name flagged UTF-8 but invalid is converted
    // too.
    if (!raw.unicodeName.empty())
        name = raw.unicodeName;
    else if ((raw.flags & kFlagUtf8) && platform::isValidUtf8(raw.name))
        name = raw.name;
    else if (!dosHost && !(raw.flags & kFlagUtf8) && platform::isValidUtf8(raw.name))
        name = raw.name; // Unix tools store the system's (UTF-8) names without the flag
    else
        name = cp437ToUtf8(raw.name);
    // Backslash separators become forward slashes whichever branch supplied the name.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

ZipEntry toEntry(const RawEntry& raw) {
    ZipEntry e;
    e.FileName = displayName(raw);
    e.RawName = raw.name;
    e.CompressedSize = raw.compressedSize;
    e.UncompressedSize = raw.uncompressedSize;
    e.DateTime = raw.dosTime;
    e.CRC32 = raw.crc;
    e.Encrypted = (raw.flags & kFlagEncrypted) != 0;
    e.ExtFileAttrib = raw.externalAttr;
    e.Method = raw.method;
    e.Flag = raw.flags;
    e.VersionMadeBy = raw.versionMadeBy;
    return e;
}

// A trailing slash decides first. Next, when unixMode is nonzero, its file-type bits must be the
// directory type. Otherwise attribute bit 0x10 counts only with an uncompressed size of 0.
bool ZipEntry::isFolder() const {
    if (!FileName.empty() && FileName.back() == '/') return true;
    std::uint32_t mode = unixMode();
    if (mode) return (mode & 0170000) == 0040000;
    return (ExtFileAttrib & 0x10) != 0 && UncompressedSize == 0;
}

bool ZipEntry::isSymlink() const {
    return (unixMode() & 0170000) == 0120000;
}

// The mode is the upper 16 bits of the external attributes, read only for hosts 3 and 19. Any
// other host gives 0, which isFolder and isSymlink treat as no mode.
std::uint32_t ZipEntry::unixMode() const {
    int host = VersionMadeBy >> 8;
    return host == 3 || host == 19 ? ExtFileAttrib >> 16 : 0;
}

int ProgressDetails::itemPercent() const {
    // A size of 0 counts as done, and the result is capped at 100; position 50 of 200 gives 25.
    if (itemSize == 0) return 100;
    return static_cast<int>(std::min<std::uint64_t>(100, itemPosition * 100 / itemSize));
}

int ProgressDetails::totalPercent() const {
    if (totalSize == 0) return 0; // nothing measured is nothing done: a failure must not read as complete
    return static_cast<int>(std::min<std::uint64_t>(100, totalPosition * 100 / totalSize));
}

// 0xffffffff and 0xffff are markers meaning the value is in the Zip64 field, so a value equal to a
// marker needs Zip64 too.
bool needsZip64(const RawEntry& e) {
    return e.compressedSize >= 0xffffffff || e.uncompressedSize >= 0xffffffff ||
           e.localOffset >= 0xffffffff || e.disk >= 0xffff;
}

std::string localHeader(const RawEntry& e, bool zip64) {
    // With the data-descriptor flag, the CRC and sizes follow the data, so the header writes 0 for
    // them.
    bool descriptor = (e.flags & kFlagDescriptor) != 0;
    std::string z64;
    // The local Zip64 field always carries both sizes (16 bytes), unlike the central one, and the
    // 32-bit size fields then read 0xffffffff.
    if (zip64) {
        put16(z64, 0x0001);
        put16(z64, 16);
        put64(z64, descriptor ? 0 : e.uncompressedSize);
        put64(z64, descriptor ? 0 : e.compressedSize);
    }
    std::string extra = z64 + e.extra;
    std::string out;
    out.reserve(30 + e.name.size() + extra.size());
    put32(out, kLocalSig);
    // Zip64 entries need version 45 or higher to extract.
    put16(out, zip64 ? std::max<std::uint16_t>(e.versionNeeded, 45) : e.versionNeeded);
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, e.dosTime);
    put32(out, descriptor ? 0 : e.crc);
    put32(out, zip64 ? 0xffffffff : (descriptor ? 0 : static_cast<std::uint32_t>(e.compressedSize)));
    put32(out, zip64 ? 0xffffffff : (descriptor ? 0 : static_cast<std::uint32_t>(e.uncompressedSize)));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, static_cast<std::uint32_t>(extra.size()));
    out += e.name;
    out += extra;
    return out;
}

std::string centralRecord(const RawEntry& e) {
    std::string z64;
    // Values from the saturation marker up go into the Zip64 field, in the order parseCentralExtra
    // reads them. A 5 GiB uncompressed size alone gives an 8-byte body, while the 32-bit fields
    // hold the marker.
    if (e.uncompressedSize >= 0xffffffff) put64(z64, e.uncompressedSize);
    if (e.compressedSize >= 0xffffffff) put64(z64, e.compressedSize);
    if (e.localOffset >= 0xffffffff) put64(z64, e.localOffset);
    if (e.disk >= 0xffff) put32(z64, e.disk);
    std::string extra;
    if (!z64.empty()) {
        put16(extra, 0x0001);
        put16(extra, static_cast<std::uint32_t>(z64.size()));
        extra += z64;
    }
    // The e.extra left by parseCentralExtra holds no Zip64 field, so the field is not duplicated.
    extra += e.extra;
    std::string out;
    out.reserve(46 + e.name.size() + extra.size() + e.comment.size());
    put32(out, kCentralSig);
    put16(out, e.versionMadeBy);
    put16(out, z64.empty() ? e.versionNeeded : std::max<std::uint16_t>(e.versionNeeded, 45));
    put16(out, e.flags);
    put16(out, e.method);
    put32(out, e.dosTime);
    put32(out, e.crc);
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(e.compressedSize, 0xffffffff)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(e.uncompressedSize, 0xffffffff)));
    put16(out, static_cast<std::uint32_t>(e.name.size()));
    put16(out, static_cast<std::uint32_t>(extra.size()));
    put16(out, static_cast<std::uint32_t>(e.comment.size()));
    put16(out, std::min<std::uint32_t>(e.disk, 0xffff));
    put16(out, e.internalAttr);
    put32(out, e.externalAttr);
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(e.localOffset, 0xffffffff)));
    out += e.name;
    out += extra;
    out += e.comment;
    return out;
}

bool endNeedsZip64(const EndInfo& i) {
    return i.entries >= 0xffff || i.entriesOnDisk >= 0xffff || i.cdSize >= 0xffffffff ||
           i.cdOffset >= 0xffffffff || i.thisDisk >= 0xffff || i.cdDisk >= 0xffff;
}

std::string endRecords(const EndInfo& i) {
    std::string out;
    bool z64 = endNeedsZip64(i);
    // The Zip64 end record and its locator come before the classic record. 44 is the record's size
    // after its first 12 bytes (the signature and this size field), and version made by carries 3
    // in the high byte and 45 in the low byte.
    if (z64) {
        put32(out, kEnd64Sig);
        put64(out, 44);
        put16(out, (3 << 8) | 45);
        put16(out, 45);
        put32(out, i.thisDisk);
        put32(out, i.cdDisk);
        put64(out, i.entriesOnDisk);
        put64(out, i.entries);
        put64(out, i.cdSize);
        put64(out, i.cdOffset);
        // The locator places the Zip64 end at end64Offset on thisDisk and counts thisDisk + 1
        // parts, which satisfies findEnd's checks. The caller must supply end64Offset.
        put32(out, kEnd64LocatorSig);
        put32(out, i.thisDisk);
        put64(out, i.end64Offset);
        put32(out, i.thisDisk + 1);
    }
    put32(out, kEndSig);
    // Classic fields hold saturation markers where the Zip64 record carries the real values.
    put16(out, std::min<std::uint32_t>(i.thisDisk, 0xffff));
    put16(out, std::min<std::uint32_t>(i.cdDisk, 0xffff));
    put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(i.entriesOnDisk, 0xffff)));
    put16(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(i.entries, 0xffff)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(i.cdSize, 0xffffffff)));
    put32(out, static_cast<std::uint32_t>(std::min<std::uint64_t>(i.cdOffset, 0xffffffff)));
    // The comment is cut to 65535 bytes to fit its 16-bit length.
    std::string comment = i.comment.substr(0, 0xffff);
    put16(out, static_cast<std::uint32_t>(comment.size()));
    out += comment;
    return out;
}

// Drops every field with the given id and copies the rest whole. A field cut short at the end is
// dropped too, as parseCentralExtra does.
std::string withoutExtraField(std::string_view extra, std::uint16_t id) {
    ByteReader r(extra);
    std::string kept;
    while (r.has(4)) {
        std::size_t start = r.position();
        std::uint16_t fieldId = r.u16();
        std::uint16_t len = r.u16();
        if (!r.has(len)) break;
        r.bytes(len);
        if (fieldId != id) kept.append(extra.substr(start, 4 + len));
    }
    return kept;
}

// A 7-byte body of version 2, the bytes AE, one strength byte and the method, which is the layout
// parseCentralExtra reads back.
std::string aesExtra(int strength, std::uint16_t method) {
    std::string out;
    put16(out, 0x9901);
    put16(out, 7);
    put16(out, 2); // AE-2
    out += "AE";
    out.push_back(static_cast<char>(strength));
    put16(out, method);
    return out;
}

// Returns an empty string to refuse an empty name, an embedded NUL, a leading slash or drive
// letter once backslashes become slashes, or any .. component. Empty and . components are dropped,
// so a\.\b//c becomes a/b/c. a/../b is refused, and a name made only of dropped components, like
// ./, also yields an empty string.
std::string safeRelativePath(const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return {};
    std::string n = name;
    std::replace(n.begin(), n.end(), '\\', '/');
    if (n[0] == '/') return {};
    if (n.size() >= 2 && n[1] == ':' && std::isalpha(static_cast<unsigned char>(n[0]))) return {};
    std::string out;
    std::size_t start = 0;
    // start <= size lets the component after the last slash be processed; after a trailing slash,
    // start passes the size and the loop ends.
    while (start <= n.size()) {
        std::size_t slash = n.find('/', start);
        if (slash == std::string::npos) slash = n.size();
        std::string_view part(n.data() + start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return {};
        if (!out.empty()) out += '/';
        out += part;
    }
    return out;
}

// Printable bytes and bytes from 0x80 up pass through. Newline, return and tab become \n, \r and
// \t, and other control bytes and 0x7f become \x plus two hex digits, so 0x1b gives \x1b.
std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        static const char hex[] = "0123456789abcdef";
        switch (c) {
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The value is wiped on destruction too.
SecretString::~SecretString() {
    wipe();
}

// The old value is wiped before it is overwritten.
void SecretString::assign(const std::string& v) {
    wipe();
    value = v;
}

void SecretString::wipe() {
    // Zeroes the bytes in place before clearing, since clear alone leaves them in the buffer.
    if (!value.empty()) platform::crypto::secureZero(value.data(), value.size());
    value.clear();
}

} // namespace zip
