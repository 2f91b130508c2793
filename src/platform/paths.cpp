/*
 * Splits, joins and trims paths purely as text, and checks bytes for well-formed UTF-8. On Windows
 * both slashes count as separators and the backslash is written.
 */
#include "platform/paths.h"

namespace platform {

namespace {
#ifdef _WIN32
// Windows takes both; it writes the backslash.
constexpr char kSeparator = '\\';
constexpr const char* kSeparators = "\\/";
#else
constexpr char kSeparator = '/';
constexpr const char* kSeparators = "/";
#endif

bool isSeparator(char c) {
    return c == '/' || c == kSeparator;
}

// The root a trailing separator belongs to: "/" here, "C:\" or "\\" on Windows.
bool isRoot(std::string_view path) {
    // Only the length and the colon are checked, as in "C:\"; callers test the separator
    // themselves.
    return path.size() == 1 || (kSeparator == '\\' && path.size() == 3 && path[1] == ':');
}
} // namespace

char separator() {
    return kSeparator;
}

std::string fileNamePart(std::string_view path) {
    auto pos = path.find_last_of(kSeparators);
    // "a/b.txt" gives "b.txt", "dir/" gives an empty name, and "b.txt" gives itself.
    return std::string(pos == std::string_view::npos ? path : path.substr(pos + 1));
}

std::string folderPart(std::string_view path) {
    auto pos = path.find_last_of(kSeparators);
    return pos == std::string_view::npos ? std::string() : std::string(path.substr(0, pos + 1));
}

std::string extensionPart(std::string_view path) {
    std::string name = fileNamePart(path);
    // Only the name's last dot counts: "a.tar.gz" gives ".gz", and ".bashrc" gives the whole name.
    auto dot = name.find_last_of('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string joinPath(std::string_view folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    std::string out(folder);
    if (!isSeparator(out.back())) out += kSeparator;
    // Leading separators of the name are dropped, so "a/" and "/b" join to "a/b".
    while (!name.empty() && isSeparator(name.front()))
        name.remove_prefix(1);
    out += name;
    return out;
}

std::string withoutTrailingSeparator(std::string_view path) {
    // A size above one keeps a lone "/"; "/a//" becomes "/a".
    while (path.size() > 1 && isSeparator(path.back()) && !isRoot(path))
        path.remove_suffix(1);
    return std::string(path);
}

std::string withTrailingSeparator(std::string_view path) {
    std::string out = withoutTrailingSeparator(path);
    if (out.empty() || !isSeparator(out.back())) out += kSeparator;
    return out;
}

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The lead byte fixes the continuation count: 110xxxxx one, 1110xxxx two, 11110xxx three;
        // a stray continuation byte or 0xF8 and up is invalid.
        int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        // 0xC0 and 0xC1 only encode overlong ASCII, and leads above 0xF4 exceed U+10FFFF.
        if (extra < 0 || (extra == 1 && c < 0xC2) || (extra == 3 && c > 0xF4)) return false;
        if (extra > 0 && i + extra >= text.size()) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
        if (extra == 2) {
            auto c1 = static_cast<unsigned char>(text[i + 1]);
            if ((c == 0xE0 && c1 < 0xA0) || (c == 0xED && c1 >= 0xA0)) return false; // overlong or surrogate
        } else if (extra == 3) {
            auto c1 = static_cast<unsigned char>(text[i + 1]);
            // Rejects overlong four-byte forms after 0xF0 and code points past U+10FFFF after
            // 0xF4.
            if ((c == 0xF0 && c1 < 0x90) || (c == 0xF4 && c1 >= 0x90)) return false;
        }
        i += extra + 1;
    }
    return true;
}

} // namespace platform
