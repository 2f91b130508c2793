/*
 * Reads, writes and names the archive list files. Each record is a fixed 459-byte block cut into
 * four short-string fields. parseCatalogue and encodeCatalogue walk these blocks, and putFolder
 * stores the analysed folder in every record's reserved field, or a hash form of it when the
 * folder is too long. listFileName derives a file name from the folder, and listFileFor compares
 * the stored folder, via folderKey, to choose a free or matching name. writeCatalogue keeps the
 * old file as a backup, writes the new one atomically, and drops the backup only after the new
 * bytes read back unchanged.
 */
#include "zipmanager/catalogue.h"

#include "platform/atomic_file.h"
#include "platform/failure.h"
#include "platform/paths.h"
#include "platform/short_string.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>

namespace zipmanager {

namespace fs = std::filesystem;
using platform::getShortString;
using platform::putShortString;
using platform::TextRole;

namespace {

// The record layout is name 0–255, size 256–306, file count 307–357 and reserved 358–458. The
// assertion below stops the build if the fields no longer cover the record exactly.
constexpr std::size_t kNameOffset = 0, kNameSize = 256;
constexpr std::size_t kSizeOffset = 256, kSizeFieldSize = 51;
constexpr std::size_t kFilesOffset = 307, kFilesSize = 51;
constexpr std::size_t kReservedOffset = 358, kReservedSize = 101;
static_assert(kReservedOffset + kReservedSize == kRecordSize);

// The longest list-file name, in bytes, that listFileName produces.
constexpr std::size_t kMaxFileName = 255;
// This prefix tells a hashed folder in the reserved field apart from a folder stored as text.
constexpr std::string_view kHashMarker = "*H*";

// Each byte is mixed in by xor and then a multiplication, so the same text always gives the same
// 64-bit value. It is used for the folder hash and for the file-name tag.
std::uint64_t fnv1a(std::string_view text) {
    std::uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

// Gives zero-padded lower-case hex of at least `digits` digits. The 17-byte buffer holds the 16
// digits a 64-bit value can take, plus the terminator.
std::string hex(std::uint64_t value, int digits) {
    char buffer[17];
    std::snprintf(buffer, sizeof buffer, "%0*llx", digits, static_cast<unsigned long long>(value));
    return buffer;
}

// A trailing separator is dropped so that "/home/me/" and "/home/me" give the same key and file
// name. If nothing is left, a lone separator stands for the root.
std::string normalFolder(const std::string& folder) {
    std::string f = platform::withoutTrailingSeparator(folder);
    return f.empty() ? std::string(1, platform::separator()) : f;
}

// What the reserved field holds for a folder: the folder itself when it fits, else its hash.
void putFolder(unsigned char* field, const std::string& folder) {
    // When the folder does not fit, the field is zeroed and then gets "*H*" plus 16 hex digits,
    // which fits in the 101-byte field.
    if (!putShortString(field, kReservedSize, folder, TextRole::Path)) {
        std::memset(field, 0, kReservedSize);
        putShortString(field, kReservedSize, std::string(kHashMarker) + hex(fnv1a(folder), 16),
                       TextRole::Display);
    }
}

// Gives exactly the text parseCatalogue would read back from a record written for this folder, so
// listFileFor can compare the two directly. It is empty if the field cannot be read back.
std::string folderKey(const std::string& folder) {
    unsigned char field[kReservedSize] = {};
    putFolder(field, folder);
    return getShortString(field, kReservedSize, TextRole::Display).value_or("");
}

// Returns a cut point no greater than limit that does not fall inside a UTF-8 sequence, by
// stepping back over continuation bytes (10xxxxxx). Example: with a two-byte character at
// positions 1–2 and limit 2, s[2] is a continuation byte, so the cut moves to 1.
std::size_t utf8Prefix(const std::string& s, std::size_t limit) {
    if (s.size() <= limit) return s.size();
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

// ASCII letters are compared without case; all other bytes must match exactly.
bool endsWithNoCase(const std::string& s, std::string_view tail) {
    if (s.size() < tail.size()) return false;
    return std::equal(tail.begin(), tail.end(), s.end() - tail.size(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

} // namespace

// The read failure's code is kept, so a missing file still reports no_such_file_or_directory; only
// the message gains the list's path.
platform::Result<CatalogueFile> readCatalogue(const fs::path& file) {
    auto bytes = platform::readWholeFile(file);
    if (!bytes)
        return platform::Failure(bytes.failure().code, "Cannot read the archive list " + file.string());
    return parseCatalogue(*bytes);
}

CatalogueFile parseCatalogue(std::string_view bytes) {
    CatalogueFile out;
    // Only whole records are parsed. For example, 1000 bytes give 918 bytes (two records) and a
    // damagedTail of 82.
    const std::size_t whole = bytes.size() / kRecordSize * kRecordSize;
    out.damagedTail = bytes.size() - whole;
    out.records.reserve(whole / kRecordSize);
    for (std::size_t at = 0; at < whole; at += kRecordSize) {
        auto* record = reinterpret_cast<const unsigned char*>(bytes.data() + at);
        auto name = getShortString(record + kNameOffset, kNameSize, TextRole::Path);
        // A record whose name cannot be read, or is empty, is counted but not kept. The next
        // record still parses, because every record starts at a fixed offset.
        if (!name || name->empty()) {
            ++out.unreadable;
            continue;
        }
        ArchiveRecord r;
        r.Name = std::move(*name);
        r.Size = getShortString(record + kSizeOffset, kSizeFieldSize, TextRole::Display).value_or("");
        r.Files = getShortString(record + kFilesOffset, kFilesSize, TextRole::Display).value_or("");
        // The folder is taken from the first kept record; later records are not checked against
        // it.
        if (out.folder.empty())
            out.folder =
                getShortString(record + kReservedOffset, kReservedSize, TextRole::Display).value_or("");
        out.records.push_back(std::move(r));
    }
    return out;
}

// The path is copied before replace_extension, so the caller's path is untouched:
// "/x/-home-me.zal" gives "/x/-home-me.zbk".
fs::path backupFileFor(const fs::path& listFile) {
    fs::path backup = listFile;
    return backup.replace_extension(".zbk");
}

std::string encodeCatalogue(const std::vector<ArchiveRecord>& records, const std::string& folder,
                            WriteOutcome& outcome) {
    std::string bytes;
    bytes.reserve(records.size() * kRecordSize);
    unsigned char record[kRecordSize];
    for (const ArchiveRecord& r : records) {
        // Zeroing each block keeps the unused bytes of every field at zero instead of leaving
        // bytes from the previous record.
        std::memset(record, 0, sizeof record);
        // A name that cannot be stored whole drops the whole record, so a list never holds a cut
        // path.
        if (!putShortString(record + kNameOffset, kNameSize, r.Name, TextRole::Path)) {
            outcome.leftOut.push_back(r.Name);
            continue;
        }
        putShortString(record + kSizeOffset, kSizeFieldSize, r.Size, TextRole::Display);
        putShortString(record + kFilesOffset, kFilesSize, r.Files, TextRole::Display);
        // The folder is written into every record, so parseCatalogue still finds it when the first
        // records are unreadable. An empty folder leaves the reserved field zeroed.
        if (!folder.empty()) putFolder(record + kReservedOffset, normalFolder(folder));
        bytes.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    return bytes;
}

platform::Result<WriteOutcome> writeCatalogue(const fs::path& file, const std::vector<ArchiveRecord>& records,
                                              const std::string& folder) {
    WriteOutcome outcome;
    const std::string bytes = encodeCatalogue(records, folder, outcome);
    std::error_code error;
    std::string old;
    // The current list is copied to the ".zbk" file before anything is written. If it cannot be
    // read or copied, the function fails without touching the list.
    if (fs::exists(file, error)) {
        auto read = platform::readWholeFile(file);
        platform::Status kept =
            read ? platform::writeFileAtomically(backupFileFor(file), *read) : read.failure();
        if (!kept) return platform::Failure(kept.failure().code, "Cannot keep a backup of " + file.string());
        old = std::move(*read);
    }
    fs::create_directories(file.parent_path(), error);
    if (platform::Status written = platform::writeFileAtomically(file, bytes); !written)
        return platform::Failure(written.failure().code, "Cannot write the archive list " + file.string());
    // The backup stays only until the new list is known to be good: read back whole.
    if (!old.empty() || fs::exists(backupFileFor(file), error)) {
        // This is reached when an earlier list existed or a backup from an earlier run remains.
        // The backup is removed only if the new file reads back byte for byte as written.
        auto written = platform::readWholeFile(file);
        if (written && *written == bytes)
            fs::remove(backupFileFor(file), error);
        else
            platform::debugLog("writeCatalogue", "kept " + backupFileFor(file).string() +
                                                     ": the new list did not read back as written");
    }
    return outcome;
}

// Example: "/home/me" gives "-home-me.zal". Any '-', ':', '\\' or '~' marks the folder as
// ambiguous, because '/', '\\' and ':' all become '-' and '~' starts the hash tag. This way "/a-b"
// and "/a/b" never share "-a-b.zal".
std::string listFileName(const std::string& folder) {
    const std::string f = normalFolder(folder);
    std::string name;
    bool ambiguous = false;
    for (char c : f) {
        if (c == '-' || c == ':' || c == '\\' || c == '~') ambiguous = true;
        name += (c == '/' || c == '\\' || c == ':') ? '-' : c;
    }
    if (!ambiguous && name.size() + 4 <= kMaxFileName) return name + ".zal";
    // The tag is "~", eight hex digits of the 32-bit hash and ".zal", 13 bytes in all. The name
    // before it is cut at a character boundary to at most 255 − 13 − 16 = 226 bytes.
    const std::string tag = "~" + hex(fnv1a(f) & 0xffffffffu, 8) + ".zal";
    return name.substr(0, utf8Prefix(name, kMaxFileName - tag.size() - 16)) + tag;
}

// The plain name is tried first, then stem~2.zal, stem~3.zal and so on. The first candidate that
// does not exist, cannot be read, has no stored folder, or stores this folder's key is returned.
// Example: when "-a.zal" belongs to another folder, "-a~2.zal" is tried next.
fs::path listFileFor(const fs::path& archivesFolder, const std::string& folder) {
    const std::string name = listFileName(folder);
    const std::string key = folderKey(normalFolder(folder));
    // Strips ".zal", the four bytes that listFileName always appends.
    const std::string stem = name.substr(0, name.size() - 4);
    for (int n = 1;; ++n) {
        fs::path candidate = archivesFolder / (n == 1 ? name : stem + "~" + std::to_string(n) + ".zal");
        std::error_code error;
        if (!fs::exists(candidate, error)) return candidate;
        auto existing = readCatalogue(candidate);
        // A list of unknown owner (empty, or from an older writer) is taken as this folder's.
        if (!existing || existing->folder.empty() || existing->folder == key) return candidate;
    }
}

// Walks all subfolders, skipping those it may not enter, and returns paths relative to
// archivesFolder in byte order. Dot-named files are treated as temporaries and left out.
std::vector<std::string> listCatalogues(const fs::path& archivesFolder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::recursive_directory_iterator
             it(archivesFolder, fs::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const std::string leaf = it->path().filename().string();
        if (!it->is_regular_file(error) || leaf.starts_with(".") || endsWithNoCase(leaf, ".zbk")) continue;
        names.push_back(fs::relative(it->path(), archivesFolder, error).string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Accepts only a non-empty run of decimal digits that fits in 64 bits. A sign, spaces, trailing
// text or overflow gives nullopt.
std::optional<std::uint64_t> parseCount(const std::string& text) {
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string displaySize(const std::string& stored) {
    auto bytes = parseCount(stored);
    if (!bytes || *bytes > 2147483647u) return stored; // as the lists' other readers show it
    // Rounds up to whole KB: 1024 gives "1 KB", 1025 gives "2 KB" and 0 gives "0 KB".
    return std::to_string(*bytes / 1024 + (*bytes % 1024 != 0)) + " KB";
}

// "/a/b.zip" gives "/a/"; a path with no separator gives "".
std::string folderOf(const std::string& path) {
    auto slash = path.find_last_of(platform::separator());
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::vector<Section> buildSections(const std::vector<ArchiveRecord>& records) {
    // std::map keeps the folders in byte order, and indexes are added in record order, so each
    // section lists its records as they appear in the file.
    std::map<std::string, std::vector<std::size_t>> byFolder;
    for (std::size_t i = 0; i < records.size(); ++i)
        byFolder[folderOf(records[i].Name)].push_back(i);
    std::vector<Section> sections;
    sections.reserve(byFolder.size());
    for (auto& [folder, indexes] : byFolder)
        sections.push_back({folder, std::move(indexes)});
    return sections;
}

} // namespace zipmanager
