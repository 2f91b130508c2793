/*
 * Turns a list file's bytes into UTF-8 lines: a byte-order mark picks UTF-8 or UTF-16, otherwise
 * valid UTF-8 is kept and anything else is mapped byte by byte from Windows-1252. The decoded text
 * is then split at line ends.
 */
#include "shell/string_list_file.h"

#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace shell {

namespace {
// Uses one to four bytes by range; U+00E9 takes the second branch and gives 0xC3 0xA9.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// Windows-1252 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr char16_t kCp1252High[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

std::string fromUtf16(const std::string& bytes, size_t start, bool bigEndian) {
    std::string out;
    // An odd last byte never forms a unit and is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        auto unit = [&](size_t at) -> char16_t {
            unsigned char a = bytes[at], b = bytes[at + 1];
            return bigEndian ? char16_t(a << 8 | b) : char16_t(b << 8 | a);
        };
        char32_t c = unit(i);
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, and both units are consumed.
        // An unpaired half, or a high one at the very end, becomes U+FFFD.
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}
} // namespace

std::string decodeListText(const std::string& bytes) {
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0) return bytes.substr(3);
    if (bytes.rfind("\xFF\xFE", 0) == 0) return fromUtf16(bytes, 2, false);
    if (bytes.rfind("\xFE\xFF", 0) == 0) return fromUtf16(bytes, 2, true);
    if (platform::isValidUtf8(bytes)) return bytes;
    std::string out;
    // Only 0x80..0x9F go through the table; every other byte keeps its value as the code point, so
    // 0xE9 becomes U+00E9.
    for (unsigned char c : bytes)
        appendUtf8(out, c >= 0x80 && c < 0xA0 ? char32_t(kCp1252High[c - 0x80]) : char32_t(c));
    return out;
}

std::vector<std::string> loadStringListFile(const std::filesystem::path& file) {
    auto bytes = platform::readWholeFile(file);
    if (!bytes) return {};
    std::string text = decodeListText(*bytes);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            lines.push_back(text.substr(pos));
            break;
        }
        lines.push_back(text.substr(pos, end - pos));
        // "\r\n" is one break and a lone "\r" or "\n" is one each, so "a\r\n\nb\n" gives "a", ""
        // and "b". The final break adds no empty entry because the loop stops at the end.
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

} // namespace shell
