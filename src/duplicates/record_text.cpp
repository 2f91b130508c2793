#include "duplicates/record_text.h"

#include "platform/paths.h"

#include <cstring>

namespace duplicates::detail {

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
// - A path that does not fit whole (255 bytes at most, less the marker) is not
//   stored at all: the record writers leave such records out and say so. A path
//   that fills its field entirely is read as possibly cut (older writers cut long
//   paths), so its record is dropped rather than pointed at a file it may not name;
//   the writer therefore never fills a path field.
// - Display texts (type names, dates, sizes) are cut to their field, at a character
//   boundary, as before.
constexpr std::string_view kNativeMarker = "*U8*";

// Unicode values of 0x80..0x9F; 0 where 1252 leaves the byte undefined (those
// decode to the same value, U+0081 etc., as Windows does).
constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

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
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x80 && b < 0xA0 && kHigh[b - 0x80] != 0)
            appendUtf8(out, kHigh[b - 0x80]);
        else
            appendUtf8(out, b);
    }
    return out;
}

std::string toAnsi(std::string_view utf8, bool* lossless) {
    bool exact = platform::isValidUtf8(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; exact && i < utf8.size();) {
        auto c = static_cast<unsigned char>(utf8[i]);
        char32_t cp = c;
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len > 1) {
            cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += len;
        int byte = -1;
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
            byte = static_cast<int>(cp);
        else
            for (int k = 0; k < 32; ++k)
                if (kHigh[k] == cp || (kHigh[k] == 0 && cp == char32_t(0x80 + k))) byte = 0x80 + k;
        if (byte < 0) {
            exact = false;
            break;
        }
        out += static_cast<char>(byte);
    }
    if (lossless) *lossless = exact;
    return out;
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

} // namespace duplicates::detail
