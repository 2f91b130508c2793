/*
 * Lists the plain file entries of zip archives and compares their contents with files on disk.
 * listArchiveEntries opens each archive in turn, records every unencrypted, non-folder,
 * non-symlink entry, and adds a note for each archive it could not open and for the encrypted
 * entries it skipped. EntryReader keeps one ZipMaster across calls and only reopens it when the
 * archive changes. It hashes an entry with MD5 or streams it against a file, and counts the bytes
 * it reads in bytesRead_. fileSums reads a disk file once to get both its CRC-32 and its MD5.
 */
#include "duplicates/archive_entries.h"

#include "components/crc/crc32.h"
#include "components/zip/zip_failure.h"
#include "components/zip/zip_master.h"
#include "platform/crypto.h"
#include "platform/file.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace duplicates {

namespace {

// 256 * 1024 = 262144 bytes; this is the compare buffer's size and the upper limit of fileSums'
// buffer.
constexpr std::size_t kBlock = 256 * 1024;

// Passes the scan's cancel on to the archive reader.
struct CancelRelay : zip::ZipObserver {
    // Points at the caller's CancelCheck; a null pointer or an empty function means the read is
    // never cancelled.
    const CancelCheck* cancelled = nullptr;
    bool checkTerminate() override { return cancelled && *cancelled && (*cancelled)(); }
};

} // namespace

// Returns the part after the last slash, so "docs/a/b.txt" gives "b.txt" and a name without a
// slash comes back whole. The view points into storedName.
std::string_view ArchiveEntry::name() const {
    auto slash = storedName.find_last_of('/');
    return slash == std::string::npos ? std::string_view(storedName)
                                      : std::string_view(storedName).substr(slash + 1);
}

std::string archiveRowPath(const std::string& archive, const std::string& storedName) {
    std::string out = archive;
    out += kArchiveSeparator;
    out += storedName;
    return out;
}

// A row path with no separator, that is a plain file's row, gives nullopt.
std::optional<ArchiveRowParts> splitArchiveRowPath(const std::string& rowPath) {
    // Names holding the separator themselves are rare enough: the first one splits.
    auto at = rowPath.find(kArchiveSeparator);
    if (at == std::string::npos) return std::nullopt;
    return ArchiveRowParts{rowPath.substr(0, at), rowPath.substr(at + kArchiveSeparator.size())};
}

ArchiveListing listArchiveEntries(const std::vector<std::string>& archives, const CancelCheck& cancelled) {
    ArchiveListing out;
    zip::ZipMaster reader;
    // The position a is stored with each entry, so entries refer to their archive by its index in
    // this vector.
    for (std::uint32_t a = 0; a < archives.size(); ++a) {
        // Cancellation is checked only between archives; whatever was listed so far is returned.
        if (cancelled && cancelled()) break;
        if (zip::Error e = reader.setZipFileName(archives[a])) {
            out.notes.push_back("The archive " + archives[a] + " was not looked into: " + e.message);
            continue;
        }
        std::size_t encrypted = 0;
        const auto& entries = reader.entries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const zip::ZipEntry& e = entries[i];
            if (e.isFolder() || e.isSymlink()) continue;
            if (e.Encrypted) {
                ++encrypted;
                continue;
            }
            // i counts the skipped folders, symlinks and encrypted entries too, so it stays the
            // reader's own index that ReadEntry takes later.
            out.entries.push_back(
                {a, static_cast<int>(i), e.FileName, e.UncompressedSize, e.CRC32, e.DateTime});
        }
        // Adds one note per archive, for example "3 encrypted entries of x.zip left out: ...".
        if (encrypted)
            out.notes.push_back(std::to_string(encrypted) + " encrypted " +
                                (encrypted == 1 ? "entry" : "entries") + " of " + archives[a] +
                                " left out: they cannot be read without a password.");
    }
    return out;
}

struct EntryReader::Impl {
    zip::ZipMaster zip;
    CancelRelay relay;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(kBlock);

    // Reopens only when the archive name differs or the open one has no entries, so an empty
    // archive is opened again on every call.
    zip::Error open(const std::string& archive) {
        zip.setObserver(&relay);
        if (zip.zipFileName() == archive && zip.count() > 0) return {};
        return zip.setZipFileName(archive);
    }
};

EntryReader::EntryReader() : impl_(std::make_unique<Impl>()) {}
EntryReader::~EntryReader() = default;

platform::Result<Md5Digest> EntryReader::md5(const std::string& archive, const ArchiveEntry& entry,
                                             const CancelCheck& cancelled) {
    // The relay points at this call's argument, so cancellation is checked against the current
    // caller's check.
    impl_->relay.cancelled = &cancelled;
    if (zip::Error e = impl_->open(archive)) return zip::toFailure(e, archive);
    const auto unavailable =
        platform::Failure::of(std::errc::function_not_supported, "MD5 is not available.");
    platform::crypto::Md5 md5;
    // When MD5 is not available this returns a function_not_supported failure instead of a digest.
    if (!md5.valid()) return unavailable;
    // bytesRead_ keeps adding up across calls. The callback returns md5.update's result, so a
    // hashing failure stops the read.
    zip::Error e = impl_->zip.ReadEntry(entry.index, [&](const char* data, std::size_t n) {
        bytesRead_ += n;
        return md5.update(data, n);
    });
    if (e) return zip::toFailure(e, archive);
    auto digest = md5.finish();
    if (!digest) return unavailable;
    return *digest;
}

platform::Result<ContentResult> EntryReader::compareWithFile(const std::string& archive,
                                                             const ArchiveEntry& entry,
                                                             const std::string& path,
                                                             const CancelCheck& cancelled) {
    impl_->relay.cancelled = &cancelled;
    if (zip::Error e = impl_->open(archive)) return zip::toFailure(e, archive);
    auto opened = platform::File::open(path, platform::OpenMode::Read);
    if (!opened) return opened.failure();
    platform::File& file = *opened;
    std::uint64_t offset = 0;
    bool different = false;
    std::optional<platform::Failure> fileFailed;
    // Each chunk of the entry is compared with the same range of the file in pieces no larger than
    // the buffer; returning false stops the read at the first mismatch or file error.
    zip::Error e = impl_->zip.ReadEntry(entry.index, [&](const char* data, std::size_t n) {
        bytesRead_ += n;
        while (n > 0) {
            std::size_t piece = std::min(n, impl_->buffer.size());
            auto got = file.readAt(offset, impl_->buffer.data(), piece);
            if (!got) {
                fileFailed = got.failure();
                return false;
            }
            // Fewer bytes than asked for means the file ended before the entry did.
            if (*got != piece || std::memcmp(impl_->buffer.data(), data, piece) != 0) {
                different = true;
                return false;
            }
            offset += piece;
            data += piece;
            n -= piece;
        }
        return true;
    });
    // The callback's own findings are checked before e, because in those cases it was the callback
    // that stopped the read.
    if (different) return ContentResult::Different;
    if (fileFailed) return *fileFailed;
    if (e.code == zip::ErrorCode::Cancelled) return ContentResult::Cancelled;
    if (e) return zip::toFailure(e, archive);
    // The file must end where the entry does.
    unsigned char extra;
    // A one-byte read at the end offset tells whether the file is longer: a 100-byte entry against
    // a 101-byte file gets 1 byte back and is Different.
    auto more = file.readAt(offset, &extra, 1);
    if (!more) return more.failure();
    return *more == 0 ? ContentResult::Equal : ContentResult::Different;
}

// Any open, read or hash failure, a cancel, or a size mismatch gives nullopt, with no reason
// attached.
std::optional<FileSums> fileSums(const std::string& path, std::uint64_t size, const CancelCheck& cancelled) {
    auto opened = platform::File::open(path, platform::OpenMode::Read);
    if (!opened) return std::nullopt;
    platform::crypto::Md5 md5;
    if (!md5.valid()) return std::nullopt;
    crc::Crc32 crc;
    // The buffer fits the file but stays between 1 and kBlock bytes: 10 bytes for a 10-byte file,
    // 262144 for a 1 MiB file, and 1 for an empty one.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(std::clamp<std::uint64_t>(size, 1, kBlock)));
    std::uint64_t total = 0;
    for (int blocks = 0;; ++blocks) {
        // Cancellation is polled on every 32nd block (blocks 31, 63, and so on), which is about
        // every 8 MiB with full blocks.
        if ((blocks & 31) == 31 && cancelled && cancelled()) return std::nullopt;
        auto got = opened->read(buffer.data(), buffer.size());
        if (!got) return std::nullopt;
        if (*got == 0) break;
        crc.update(buffer.data(), *got);
        if (!md5.update(buffer.data(), *got)) return std::nullopt;
        total += *got;
    }
    if (total != size) return std::nullopt; // changed since the walk
    auto digest = md5.finish();
    if (!digest) return std::nullopt;
    return FileSums{crc.value(), *digest};
}

} // namespace duplicates
