/*
 * Turns clone and node records into their fixed-size byte forms and back, and builds the type
 * names and summary texts those records carry. Each text field is a length byte followed by its
 * text, written and read through the platform short-string helpers, and each number is four
 * little-endian bytes. Path fields use the Path role, so a path that cannot be stored whole makes
 * encoding fail instead of storing a cut path. Decoding checks every text field and returns
 * nullopt for any record that fails a check.
 */
#include "duplicates/records.h"

#include "platform/paths.h"
#include "platform/short_string.h"
#include "shell/helpers.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace duplicates {

using platform::TextRole;

namespace {

// Field offsets and sizes (sizes include the length byte).
namespace clone {
// FileName runs from 0 to 255 and FileDate ends at 434, so byte 435 stays zero before ImageIndex.
// FileHash then ends at 452 + 256 = 708, which is exactly kCloneRecordSize.
constexpr std::size_t FileName = 0, FileNameSize = 256;
constexpr std::size_t FileSize = 256, FileSizeSize = 51;
constexpr std::size_t FileType = 307, FileTypeSize = 77;
constexpr std::size_t FileDate = 384, FileDateSize = 51;
constexpr std::size_t ImageIndex = 436, GroupColor = 440, GroupIndex = 444, CloneID = 448;
constexpr std::size_t FileHash = 452, FileHashSize = 256;
} // namespace clone
namespace node {
// NodeSize ends at 532, so bytes 533..535 are padding before NodeImage. NodeSummary ends at 540 +
// 41 = 581, which leaves 3 zero bytes up to kNodeRecordSize (584).
constexpr std::size_t NodeName = 0, NodeNameSize = 256;
constexpr std::size_t NodePath = 256, NodePathSize = 256;
constexpr std::size_t NodeSize = 512, NodeSizeSize = 21;
constexpr std::size_t NodeImage = 536;
constexpr std::size_t NodeSummary = 540, NodeSummarySize = 41;
} // namespace node

// Writes the lowest byte first, so 2 becomes 02 00 00 00 and -1 becomes FF FF FF FF.
void putInt(unsigned char* at, std::int32_t value) {
    auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Reads the bytes back in the same order, and the unsigned-to-signed cast turns FF FF FF FF into
// -1 again.
std::int32_t getInt(const unsigned char* at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= std::uint32_t(at[i]) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// The whole text must be decimal digits: "12 " fails because from_chars stops before the space,
// "+5" fails outright, and a value above 2^64-1 reports out_of_range.
bool parseSize(std::string_view text, std::uint64_t& out) {
    if (text.empty()) return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

} // namespace

std::uint64_t TCloneRecord::size() const {
    std::uint64_t value = 0;
    return parseSize(FileSize, value) ? value : 0;
}

bool encodeCloneRecord(const TCloneRecord& r, unsigned char (&out)[kCloneRecordSize]) {
    // Starting from zeros keeps the padding and the unwritten FileHash field as zero bytes.
    // Copying into out only at the end leaves out untouched when the path is refused.
    unsigned char buf[kCloneRecordSize] = {};
    if (!platform::putShortString(buf + clone::FileName, clone::FileNameSize, r.FileName, TextRole::Path))
        return false;
    // The results are ignored because a display text that is too long is cut, never refused.
    platform::putShortString(buf + clone::FileSize, clone::FileSizeSize, r.FileSize, TextRole::Display);
    platform::putShortString(buf + clone::FileType, clone::FileTypeSize, r.FileType, TextRole::Display);
    platform::putShortString(buf + clone::FileDate, clone::FileDateSize, r.FileDate, TextRole::Display);
    putInt(buf + clone::ImageIndex, r.ImageIndex);
    putInt(buf + clone::GroupColor, r.GroupColor);
    putInt(buf + clone::GroupIndex, r.GroupIndex);
    putInt(buf + clone::CloneID, r.CloneID);
    // FileHash stays empty.
    std::memcpy(out, buf, sizeof buf);
    return true;
}

std::optional<TCloneRecord> decodeCloneRecord(const unsigned char* in) {
    auto name = platform::getShortString(in + clone::FileName, clone::FileNameSize, TextRole::Path);
    auto size = platform::getShortString(in + clone::FileSize, clone::FileSizeSize, TextRole::Display);
    auto type = platform::getShortString(in + clone::FileType, clone::FileTypeSize, TextRole::Display);
    auto date = platform::getShortString(in + clone::FileDate, clone::FileDateSize, TextRole::Display);
    auto hash = platform::getShortString(in + clone::FileHash, clone::FileHashSize, TextRole::Display);
    std::uint64_t bytes = 0;
    // FileHash must decode, but its contents are not checked any further. An empty path counts as
    // damage.
    if (!name || name->empty() || !size || !parseSize(*size, bytes) || !type || !date || !hash)
        return std::nullopt;
    TCloneRecord r;
    r.FileName = std::move(*name);
    r.FileSize = std::move(*size);
    r.FileType = std::move(*type);
    r.FileDate = std::move(*date);
    // The integers are taken as stored, with no range check.
    r.ImageIndex = getInt(in + clone::ImageIndex);
    r.GroupColor = getInt(in + clone::GroupColor);
    r.GroupIndex = getInt(in + clone::GroupIndex);
    r.CloneID = getInt(in + clone::CloneID);
    r.FileHash = std::move(*hash);
    return r;
}

bool encodeNodeRecord(const TNodeRecord& r, unsigned char (&out)[kNodeRecordSize]) {
    unsigned char buf[kNodeRecordSize] = {};
    // The navigator finds a name's files by NodeName, so it is kept whole like a path.
    if (!platform::putShortString(buf + node::NodeName, node::NodeNameSize, r.NodeName, TextRole::Path) ||
        !platform::putShortString(buf + node::NodePath, node::NodePathSize, r.NodePath, TextRole::Path))
        return false;
    platform::putShortString(buf + node::NodeSize, node::NodeSizeSize, r.NodeSize, TextRole::Display);
    putInt(buf + node::NodeImage, r.NodeImage);
    platform::putShortString(buf + node::NodeSummary, node::NodeSummarySize, r.NodeSummary,
                             TextRole::Display);
    std::memcpy(out, buf, sizeof buf);
    return true;
}

std::optional<TNodeRecord> decodeNodeRecord(const unsigned char* in) {
    auto name = platform::getShortString(in + node::NodeName, node::NodeNameSize, TextRole::Path);
    auto path = platform::getShortString(in + node::NodePath, node::NodePathSize, TextRole::Path);
    auto size = platform::getShortString(in + node::NodeSize, node::NodeSizeSize, TextRole::Display);
    auto summary = platform::getShortString(in + node::NodeSummary, node::NodeSummarySize, TextRole::Display);
    // A navigator record needs both a non-empty name and a non-empty path, because it is found and
    // opened by them.
    if (!name || name->empty() || !path || path->empty() || !size || !summary) return std::nullopt;
    TNodeRecord r;
    r.NodeName = std::move(*name);
    r.NodePath = std::move(*path);
    r.NodeSize = std::move(*size);
    r.NodeImage = getInt(in + node::NodeImage);
    r.NodeSummary = std::move(*summary);
    return r;
}

// The cache key is the extension, or the whole file name when it has none: "/a/README" gives the
// key "README". Later calls return the stored entry, so the shell is asked only once per key.
const std::string& TypeNames::of(const std::string& path) {
    std::string name = platform::fileNamePart(path);
    std::string key = platform::extensionPart(name);
    if (key.empty()) key = std::move(name);
    auto [it, added] = byExtension_.try_emplace(key);
    if (added) // "file.txt": a bare ".txt" would read as a hidden name without extension
        it->second = GetFileType(key.front() == '.' ? "file" + key : key);
    return it->second;
}

std::string nodeSummaryText(std::uint64_t totalBytes, std::size_t count) {
    // ConvertToDisplaySize takes a signed 64-bit value, so a total above INT64_MAX is clamped
    // rather than turning negative.
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    auto shown = static_cast<std::int64_t>(totalBytes < kMax ? totalBytes : kMax);
    return "(" + ConvertToDisplaySize(shown) + " in " + std::to_string(count) + " files." + ")";
}

std::string NodeSummary(const std::string& path, const std::vector<TCloneRecord>& clones) {
    const std::string name = platform::fileNamePart(path);
    std::uint64_t total = 0;
    std::size_t count = 0;
    for (const auto& r : clones)
        if (platform::fileNamePart(r.FileName) == name) {
            ++count;
            total += r.size();
        }
    return nodeSummaryText(total, count);
}

} // namespace duplicates
