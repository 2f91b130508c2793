// Windows shell links (.lnk), read from the published Shell Link Binary File
// Format: the header, the optional item-id list (skipped), LinkInfo for the
// target path, the string data and the environment-variable extra block.
// Every offset and length is checked against the bytes before use.
#include "platform/codepage.h"
#include "platform/shortcuts.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

// The only header size accepted.
constexpr std::uint32_t kHeaderSize = 0x4C;
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Bits of the header's flag field at 0x14, tested below.
enum LinkFlags : std::uint32_t {
    HasLinkTargetIdList = 0x01,
    HasLinkInfo = 0x02,
    HasName = 0x04,
    HasRelativePath = 0x08,
    HasWorkingDir = 0x10,
    HasArguments = 0x20,
    HasIconLocation = 0x40,
    IsUnicode = 0x80,
    ForceNoLinkInfo = 0x100,
};

// Signature of the only extra block read; other blocks are stepped over by their size.
constexpr std::uint32_t kEnvironmentBlock = 0xA0000001;

// Little-endian reads that answer nullopt instead of reading past the end.
class Bytes {
public:
    explicit Bytes(std::string_view data) : data_(data) {}
    std::size_t size() const { return data_.size(); }
    // Reads from the highest byte down: bytes 34 12 give 0x1234.
    std::optional<std::uint32_t> u16(std::size_t at) const { return le(at, 2); }
    std::optional<std::uint32_t> u32(std::size_t at) const { return le(at, 4); }
    std::optional<Bytes> slice(std::size_t at, std::size_t length) const {
        // Compared as length > size - at, so that at + length cannot overflow.
        if (at > data_.size() || length > data_.size() - at) return std::nullopt;
        return Bytes(data_.substr(at, length));
    }
    std::string_view view() const { return data_; }

    // A NUL-terminated string in the ANSI code page (to the end when unterminated).
    std::optional<std::string> ansiZ(std::size_t at) const {
        if (at >= data_.size()) return std::nullopt;
        std::string_view rest = data_.substr(at);
        return cp1252ToUtf8(rest.substr(0, rest.find('\0')));
    }
    // A NUL-terminated UTF-16LE string.
    std::optional<std::string> utf16Z(std::size_t at) const {
        if (at >= data_.size()) return std::nullopt;
        std::size_t end = at;
        // Steps two bytes at a time from at, until a 00 00 pair or the end.
        while (end + 1 < data_.size() && (data_[end] != '\0' || data_[end + 1] != '\0'))
            end += 2;
        return utf16(data_.substr(at, end - at));
    }

    static std::string utf16(std::string_view raw) {
        std::string out;
        for (std::size_t i = 0; i + 1 < raw.size(); i += 2) {
            char32_t unit = static_cast<unsigned char>(raw[i]) | static_cast<unsigned char>(raw[i + 1]) << 8;
            // A high surrogate pairs with a following low one: D83D DE00 gives 0x10000 + (0x3D <<
            // 10) + 0x200 = 0x1F600.
            if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < raw.size()) {
                char32_t low = static_cast<unsigned char>(raw[i + 2]) | static_cast<unsigned char>(raw[i + 3])
                                                                            << 8;
                if (low >= 0xDC00 && low <= 0xDFFF) {
                    appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                    i += 2;
                    continue;
                }
            }
            // A lone surrogate becomes U+FFFD; an odd last byte is dropped.
            appendUtf8(out, unit >= 0xD800 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
        return out;
    }

private:
    std::optional<std::uint32_t> le(std::size_t at, int width) const {
        if (at > data_.size() || data_.size() - at < static_cast<std::size_t>(width)) return std::nullopt;
        std::uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i)
            v = v << 8 | static_cast<unsigned char>(data_[at + i]);
        return v;
    }
    std::string_view data_;
};

// The target path from a LinkInfo structure; nullopt when it is malformed.
std::optional<std::string> linkInfoTarget(const Bytes& info) {
    // Offsets are from the start of LinkInfo, since info is a slice of it.
    auto headerSize = info.u32(4), flags = info.u32(8), localOff = info.u32(16), netOff = info.u32(20),
         suffixOff = info.u32(24);
    if (!headerSize || !flags || !localOff || !netOff || !suffixOff) return std::nullopt;
    // The Unicode offsets at 28 and 32 are read only from a header of at least 0x24 bytes; a zero
    // offset falls back to the ANSI string.
    bool unicode = *headerSize >= 0x24;
    auto localUniOff = unicode ? info.u32(28) : std::nullopt;
    auto suffixUniOff = unicode ? info.u32(32) : std::nullopt;
    std::optional<std::string> suffix =
        unicode && suffixUniOff && *suffixUniOff ? info.utf16Z(*suffixUniOff) : info.ansiZ(*suffixOff);
    // A local base path takes the suffix straight after it.
    if (*flags & 1) { // VolumeIDAndLocalBasePath
        auto base = localUniOff && *localUniOff ? info.utf16Z(*localUniOff) : info.ansiZ(*localOff);
        if (!base) return std::nullopt;
        return *base + suffix.value_or("");
    }
    if (*flags & 2) { // CommonNetworkRelativeLinkAndPathSuffix
        auto netSize = info.u32(*netOff);
        auto net = netSize ? info.slice(*netOff, *netSize) : std::nullopt;
        auto nameOff = net ? net->u32(8) : std::nullopt;
        if (!nameOff) return std::nullopt;
        auto nameUniOff = *nameOff > 0x14 ? net->u32(0x14) : std::nullopt;
        auto share = nameUniOff && *nameUniOff ? net->utf16Z(*nameUniOff) : net->ansiZ(*nameOff);
        if (!share) return std::nullopt;
        std::string tail = suffix.value_or("");
        // A share and a non-empty suffix are joined with a backslash.
        return tail.empty() ? *share : *share + "\\" + tail;
    }
    // Neither location flag gives an empty target, which the extra blocks or the relative path may
    // fill later.
    return std::string();
}

// The preferred of the two targets of an environment-variable block.
std::string environmentTarget(const Bytes& block) {
    // The 520-byte field (260 UTF-16 units) is preferred; the ANSI field is used when it is empty
    // or out of bounds.
    auto wide = block.slice(268, 520);
    std::string unicode = wide ? wide->utf16Z(0).value_or("") : "";
    if (!unicode.empty()) return unicode;
    auto ansi = block.slice(8, 260);
    return ansi ? ansi->ansiZ(0).value_or("") : "";
}

} // namespace

ShortcutInfo parseShellLink(std::string_view data) {
    ShortcutInfo result;
    result.kind = ShortcutInfo::Kind::Lnk;
    // Stays Unreadable on every early return; only a complete parse sets Loaded.
    result.status = ShortcutInfo::Status::Unreadable;
    Bytes bytes(data);
    auto headerSize = bytes.u32(0);
    auto flagsField = bytes.u32(0x14);
    if (!headerSize || *headerSize != kHeaderSize || !flagsField || data.size() < kHeaderSize ||
        data.substr(4, 16) != std::string_view(reinterpret_cast<const char*>(kLinkClsid), 16))
        return result;
    const std::uint32_t flags = *flagsField;
    std::size_t pos = kHeaderSize;

    if (flags & HasLinkTargetIdList) {
        // The ID list is skipped by its 16-bit size, which must fit in the data.
        auto idSize = bytes.u16(pos);
        if (!idSize || !bytes.slice(pos + 2, *idSize)) return result;
        pos += 2 + *idSize;
    }
    std::string target;
    if (flags & HasLinkInfo) {
        auto infoSize = bytes.u32(pos);
        // At least 0x1C bytes, so that the field at 24, the last one read unconditionally, lies
        // inside the slice.
        auto info = infoSize && *infoSize >= 0x1C ? bytes.slice(pos, *infoSize) : std::nullopt;
        if (!info) return result;
        // With ForceNoLinkInfo the block is still stepped over, but its target is ignored.
        if (!(flags & ForceNoLinkInfo)) {
            auto fromInfo = linkInfoTarget(*info);
            if (!fromInfo) return result;
            target = *fromInfo;
        }
        pos += *infoSize;
    }

    std::string strings[5]; // name, relative path, working dir, arguments, icon location
    const std::uint32_t stringFlags[5] = {HasName, HasRelativePath, HasWorkingDir, HasArguments,
                                          HasIconLocation};
    // The strings come in flag-bit order; the name and icon location are read only to step past
    // them.
    for (int i = 0; i < 5; ++i) {
        if (!(flags & stringFlags[i])) continue;
        auto count = bytes.u16(pos);
        // The count is in characters: a Unicode string of count 5 takes 10 bytes.
        std::size_t length = count ? *count * ((flags & IsUnicode) ? 2u : 1u) : 0;
        auto text = count ? bytes.slice(pos + 2, length) : std::nullopt;
        if (!text) return result;
        strings[i] = (flags & IsUnicode) ? Bytes::utf16(text->view()) : cp1252ToUtf8(text->view());
        pos += 2 + length;
    }

    // Extra blocks: only the environment-variable target is of use here; a
    // damaged tail does not spoil what was read before it.
    while (target.empty()) {
        auto blockSize = bytes.u32(pos);
        auto signature = bytes.u32(pos + 4);
        // A size under 8 or a missing field ends the scan. A size of at least 8 also keeps pos
        // moving, so the loop always ends.
        if (!blockSize || *blockSize < 8 || !signature) break;
        auto block = bytes.slice(pos, *blockSize);
        if (!block) break;
        if (*signature == kEnvironmentBlock) target = environmentTarget(*block);
        pos += *blockSize;
    }

    // The relative path is the last fallback.
    if (target.empty()) target = strings[1];
    result.status = ShortcutInfo::Status::Loaded;
    result.target = std::move(target);
    result.workingDir = std::move(strings[2]);
    result.arguments = std::move(strings[3]);
    return result;
}

} // namespace platform
