#include "platform/short_string.h"

#include "platform/codepage.h"

#include <cstring>

namespace platform {

namespace {

// How the fields hold text:
//
// - Text that Windows-1252 holds without loss is stored as 1252 bytes, exactly as
//   the lists written on Windows hold it, so old and new readers agree.
// - Any other text (non-Latin names, bytes that are not valid UTF-8) is stored as
//   the marker "*U8*" followed by the native bytes unchanged (UTF-8 here). "*" can
//   be part of no Windows path and our paths start with "/", so an older reader
//   sees odd characters in a name it cannot find and drops the record; it can never
//   take the text for another real path. This reader gives the bytes back as they were.
// - A path that does not fit whole in 254 bytes (marker included) is not
//   stored at all: the record writers leave such records out and say so. A path
//   that fills its field entirely is read as possibly cut (older writers cut long
//   paths), so its record is dropped rather than pointed at a file it may not name;
//   the writer therefore never fills a path field.
// - Display texts (type names, dates, sizes) are cut to their field, at a character
//   boundary, as before.
constexpr std::string_view kNativeMarker = "*U8*";

// Length of the longest prefix of s no longer than limit that ends on a character boundary.
std::size_t utf8Cut(std::string_view s, std::size_t limit) {
    if (s.size() <= limit) return s.size();
    std::size_t n = limit;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80)
        --n;
    return n;
}

} // namespace

std::string fromAnsi(std::string_view bytes) {
    return platform::cp1252ToUtf8(bytes);
}

std::string toAnsi(std::string_view utf8, bool* lossless) {
    return platform::utf8ToCp1252(utf8, lossless);
}

bool putShortString(unsigned char* field, std::size_t fieldSize, std::string_view utf8, TextRole role) {
    const std::size_t capacity = fieldSize - 1;
    bool lossless = false;
    std::string ansi = toAnsi(utf8, &lossless);
    if (utf8.substr(0, kNativeMarker.size()) == kNativeMarker)
        lossless = false; // would read back as marked: store it marked, unchanged
    std::string stored;
    std::size_t length;
    if (lossless) {
        stored = std::move(ansi);
        length = stored.size() <= capacity ? stored.size() : capacity;
    } else {
        stored = std::string(kNativeMarker) + std::string(utf8);
        length = utf8Cut(stored, capacity);
    }
    if (role == TextRole::Path && stored.size() >= capacity) return false;
    if (length < kNativeMarker.size() && !lossless)
        length = 0; // a display field too small even for the marker
    field[0] = static_cast<unsigned char>(length);
    std::memcpy(field + 1, stored.data(), length);
    return true;
}

std::optional<std::string> getShortString(const unsigned char* field, std::size_t fieldSize, TextRole role) {
    const std::size_t length = field[0];
    if (length > fieldSize - 1 || (role == TextRole::Path && length == fieldSize - 1)) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(field + 1), length);
    if (text.substr(0, kNativeMarker.size()) == kNativeMarker)
        return std::string(text.substr(kNativeMarker.size()));
    return fromAnsi(text);
}

} // namespace platform
