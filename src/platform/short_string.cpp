#include "platform/short_string.h"

#include "platform/codepage.h"

#include <cstdint>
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
// - A path that does not fit whole in 254 bytes (marker included) goes to the
//   companion file (LongTexts) and the field holds its reference. A path that
//   fills its field entirely is read as possibly cut (older writers cut long
//   paths), so its record is dropped rather than pointed at a file it may not name;
//   the writer therefore never fills a path field.
// - Display texts (type names, dates, sizes) are cut to their field, at a character
//   boundary, as before.
constexpr std::string_view kNativeMarker = "*U8*";
constexpr std::string_view kLongMarker = "*LONG*";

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

std::string LongTexts::keep(std::string_view text) {
    texts_.emplace_back(text);
    return std::string(kLongMarker) + std::to_string(texts_.size() - 1);
}

bool LongTexts::isReference(std::string_view text) {
    return text.substr(0, kLongMarker.size()) == kLongMarker;
}

std::optional<std::string> LongTexts::find(std::string_view reference) const {
    if (!isReference(reference)) return std::nullopt;
    std::string_view digits = reference.substr(kLongMarker.size());
    std::size_t index = 0;
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        index = index * 10 + static_cast<std::size_t>(c - '0');
    }
    if (index >= texts_.size()) return std::nullopt;
    return texts_[index];
}

std::string LongTexts::serialize() const {
    std::string out;
    for (const auto& t : texts_) {
        auto n = static_cast<std::uint32_t>(t.size());
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((n >> (8 * i)) & 0xFF);
        out += t;
    }
    return out;
}

std::optional<LongTexts> LongTexts::parse(std::string_view bytes) {
    LongTexts result;
    while (!bytes.empty()) {
        if (bytes.size() < 4) return std::nullopt;
        std::uint32_t n = 0;
        for (int i = 0; i < 4; ++i)
            n |= std::uint32_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
        bytes.remove_prefix(4);
        if (n > bytes.size()) return std::nullopt;
        result.texts_.emplace_back(bytes.substr(0, n));
        bytes.remove_prefix(n);
    }
    return result;
}

bool putShortString(unsigned char* field, std::size_t fieldSize, std::string_view utf8, TextRole role,
                    LongTexts* longTexts) {
    const std::size_t capacity = fieldSize - 1;
    bool lossless = false;
    std::string ansi = toAnsi(utf8, &lossless);
    if (utf8.substr(0, kNativeMarker.size()) == kNativeMarker || LongTexts::isReference(utf8))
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
    if (role == TextRole::Path && stored.size() >= capacity) {
        if (!longTexts) return false;
        stored = longTexts->keep(utf8);
        length = stored.size();
    }
    if (length < kNativeMarker.size() && !lossless)
        length = 0; // a display field too small even for the marker
    field[0] = static_cast<unsigned char>(length);
    std::memcpy(field + 1, stored.data(), length);
    return true;
}

std::optional<std::string> getShortString(const unsigned char* field, std::size_t fieldSize, TextRole role,
                                          const LongTexts* longTexts) {
    const std::size_t length = field[0];
    if (length > fieldSize - 1 || (role == TextRole::Path && length == fieldSize - 1)) return std::nullopt;
    std::string_view text(reinterpret_cast<const char*>(field + 1), length);
    if (role == TextRole::Path && LongTexts::isReference(text)) {
        if (!longTexts) return std::nullopt;
        return longTexts->find(text);
    }
    if (text.substr(0, kNativeMarker.size()) == kNativeMarker)
        return std::string(text.substr(kNativeMarker.size()));
    return fromAnsi(text);
}

} // namespace platform
