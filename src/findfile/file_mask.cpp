/*
 * Lower-cases UTF-8 text into code points and matches it against a wildcard mask in which "?"
 * takes one code point and "*" any run. foldText runs once on the mask in the constructor and
 * again on each tested name in matches, so both sides compare in the same folded form.
 */
#include "findfile/file_mask.h"

#include "platform/folder_reader.h"

namespace findfile {

namespace {

// Bytes that are not part of valid UTF-8 map to U+DC80..U+DCFF so they still compare.
char32_t decodeOne(std::string_view s, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte gives the sequence length: 0xC0, 0xC1 and stray continuation bytes get 0, and
    // bytes from 0xF5 up fall through to 3 and are reset below.
    int len = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (b >= 0xF5) len = 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        return 0xDC00 + b;
    }
    // Keeps the lead byte's payload bits: for "é" (C3 A9), 0xC3 & 0x1F = 0x03, then (0x03 << 6) |
    // 0x29 = 0xE9.
    char32_t c = b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        unsigned char t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xDC00 + b;
        }
        c = (c << 6) | (t & 0x3F);
    }
    i += len;
    return c;
}

} // namespace

void foldText(std::string_view text, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            out.push_back(b >= 'A' && b <= 'Z' ? b + 32 : b);
            ++i;
        } else {
            out.push_back(platform::lowerChar(decodeOne(text, i)));
        }
    }
}

FileMask::FileMask(std::string_view mask) : text_(mask) {
    std::u32string raw;
    foldText(mask, raw);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A "?" or "*" right after "*" is dropped, so "a*?b" compares as "a*b" and also matches
        // "ab".
        folded_.push_back(raw[i]);
        if (raw[i] == U'*')
            while (i + 1 < raw.size() && (raw[i + 1] == U'?' || raw[i + 1] == U'*'))
                ++i;
    }
}

bool FileMask::matches(std::string_view text) const {
    thread_local std::u32string t;
    foldText(text, t);
    const std::u32string& m = folded_;
    std::size_t i = 0, j = 0;
    std::size_t star = std::u32string::npos, mark = 0;
    while (j < t.size()) {
        if (i < m.size() && m[i] == U'*') {
            // star is the mask position after the last "*" and mark the text position it began
            // absorbing at; a later mismatch retries with that star taking one more character.
            star = ++i;
            mark = j;
        } else if (i < m.size() && (m[i] == U'?' || m[i] == t[j])) {
            ++i;
            ++j;
        } else if (star != std::u32string::npos) {
            i = star;
            j = ++mark;
        } else {
            return false;
        }
    }
    // Leftover mask may hold only "*" or "?", so "abc?" also matches "abc".
    for (; i < m.size(); ++i)
        if (m[i] != U'*' && m[i] != U'?') return false;
    return true;
}

} // namespace findfile
