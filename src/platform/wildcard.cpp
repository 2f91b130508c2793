/*
 * Matches UTF-8 texts against "*" and "?" masks, ignoring case. Text and mask are both folded into
 * lower-case UTF-32 (with "\" read as "/" for archive paths), and the mask is then compiled
 * according to the rule flags. globFolded matches the two with a single star backtrack point.
 * WildcardMask keeps its compiled mask for reuse, WildcardMasks folds each text once for all its
 * masks, and matchesMask does both steps on every call. Thread-local buffers hold the folded
 * strings between calls.
 */
#include "platform/wildcard.h"

#include "platform/folder_reader.h"

namespace platform {

namespace {

// A byte that is not part of valid UTF-8 maps to U+DC80..U+DCFF, so it still
// compares with itself but never with a real character.
char32_t decodeOne(std::string_view s, std::size_t& i) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // Length from the lead byte: 0xC2..0xDF starts two bytes, 0xE0..0xEF three, 0xF0..0xF4 four.
    // Continuation bytes, 0xC0, 0xC1 and bytes from 0xF5 up are single bad bytes.
    int len = b >= 0xF5 ? 0 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 ? 2 : 0;
    if (len == 0 || i + len > s.size()) {
        ++i;
        // Reached only for bytes of 0x80 and above; one byte is consumed and b becomes 0xDC00 + b.
        return 0xDC00 + b;
    }
    // Keeps the lead byte's payload bits, then adds six bits per continuation byte: C3 A9 gives
    // 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, "é".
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

// Only the space character is trimmed, and a mask of spaces alone becomes empty.
std::string_view trimSpaces(std::string_view s) {
    auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// One backtrack point (the last "*"): linear for the usual masks, never exponential.
bool globFolded(const std::u32string& t, const char32_t* m, std::size_t maskLength, unsigned rules) {
    std::size_t i = 0, j = 0, star = std::u32string::npos, mark = 0;
    // star is the mask position after the last "*", and mark is where in the text that "*" began.
    // On a mismatch the "*" takes one more character and matching resumes: "a*c" against "abc"
    // sets star at text 1, fails "c" on "b", moves mark to 2, then matches "c".
    while (j < t.size()) {
        if (i < maskLength && m[i] == U'*') {
            star = ++i;
            mark = j;
        } else if (i < maskLength && (m[i] == U'?' || m[i] == t[j])) {
            ++i;
            ++j;
        } else if (star != std::u32string::npos) {
            i = star;
            j = ++mark;
        } else {
            return false;
        }
    }
    // Once the text is used up, the rest of the mask matches only if it holds nothing but "*", or
    // also "?" under TrailingWildcardsMayBeEmpty; "abc?" against "abc" passes only with that rule.
    const bool skipQuestions = rules & mask::TrailingWildcardsMayBeEmpty;
    while (i < maskLength && (m[i] == U'*' || (skipQuestions && m[i] == U'?')))
        ++i;
    return i == maskLength;
}

} // namespace

void WildcardMask::fold(std::string_view text, unsigned rules, std::u32string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        unsigned char b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            // ASCII is lowered by arithmetic rather than through lowerChar.
            char32_t c = b >= 'A' && b <= 'Z' ? b + 32 : b;
            if (c == U'\\' && (rules & mask::ArchivePaths)) c = U'/';
            out.push_back(c);
            ++i;
        } else {
            out.push_back(lowerChar(decodeOne(text, i)));
        }
    }
}

namespace {

// The mask as it is matched: folded, runs of wildcards reduced where the rules say so.
void compile(std::string_view pattern, unsigned rules, std::u32string& out) {
    if (rules & mask::ArchivePaths) pattern = trimSpaces(pattern);
    WildcardMask::fold(pattern, rules, out);
    if (!(rules & mask::StarAbsorbsQuestion)) return;
    std::size_t kept = 0;
    // Keeps each "*" and drops the run of "?" and "*" after it: "a*?*b" becomes "a*b", so "a*?"
    // also matches "a".
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[kept++] = out[i];
        if (out[i] == U'*')
            while (i + 1 < out.size() && (out[i + 1] == U'?' || out[i + 1] == U'*'))
                ++i;
    }
    out.resize(kept);
}

bool matchesCompiled(const std::u32string& text, const std::u32string& pattern, unsigned rules) {
    if (globFolded(text, pattern.data(), pattern.size(), rules)) return true;
    // Under DotStarMayBeEmpty, a mask ending in ".*" is tried again without it: "x.*" then matches
    // "x", and "*.*" becomes "*", which matches any name.
    return (rules & mask::DotStarMayBeEmpty) && pattern.size() >= 2 &&
           pattern.compare(pattern.size() - 2, 2, U".*") == 0 &&
           globFolded(text, pattern.data(), pattern.size() - 2, rules);
}

} // namespace

WildcardMask::WildcardMask(std::string_view pattern, unsigned rules) : text_(pattern), rules_(rules) {
    compile(pattern, rules, folded_);
}

bool WildcardMask::matchesFolded(const std::u32string& text) const {
    return matchesCompiled(text, folded_, rules_);
}

bool WildcardMask::matches(std::string_view text) const {
    // A per-thread buffer keeps its capacity between calls, so repeated matching stops allocating
    // and concurrent calls never share it.
    thread_local std::u32string folded;
    fold(text, rules_, folded);
    return matchesFolded(folded);
}

WildcardMasks::WildcardMasks(const std::vector<std::string>& masks, unsigned rules) : rules_(rules) {
    for (const std::string& m : masks) {
        WildcardMask compiled(m, rules);
        // A mask that folds to nothing, such as spaces alone under ArchivePaths, is left out.
        if (!compiled.empty()) masks_.push_back(std::move(compiled));
    }
}

bool WildcardMasks::matches(std::string_view text) const {
    if (masks_.empty()) return false;
    thread_local std::u32string folded;
    WildcardMask::fold(text, rules_, folded);
    for (const auto& m : masks_)
        if (m.matchesFolded(folded)) return true;
    return false;
}

bool matchesMask(std::string_view text, std::string_view pattern, unsigned rules) {
    thread_local std::u32string foldedText, foldedMask; // no allocation once warm
    compile(pattern, rules, foldedMask);
    WildcardMask::fold(text, rules, foldedText);
    return matchesCompiled(foldedText, foldedMask, rules);
}

} // namespace platform
