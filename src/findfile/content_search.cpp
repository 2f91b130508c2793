#include "findfile/content_search.h"

#include "platform/folder_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace findfile {

namespace {

constexpr std::size_t kBlockSize = 61440;

// Windows-1252 bytes 0x80..0x9F (0 where the code page has no character).
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t fromCp1252(unsigned char b) {
    if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80] ? kCp1252High[b - 0x80] : b;
    return b;
}

int toCp1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == c) return 0x80 + i;
    return -1;
}

// Decodes one UTF-8 character at s[i..end); false for a broken sequence.
bool decodeUtf8(const unsigned char* s, std::size_t i, std::size_t end, char32_t& c) {
    unsigned char b = s[i];
    int len = b < 0x80                ? 1
              : b >= 0xF0 && b < 0xF5 ? 4
              : b >= 0xE0 && b < 0xF0 ? 3
              : b >= 0xC2 && b < 0xE0 ? 2
                                      : 0;
    if (len == 0 || i + len > end) return false;
    c = len == 1 ? b : b & (0xFF >> (len + 1));
    for (int k = 1; k < len; ++k) {
        if ((s[i + k] & 0xC0) != 0x80) return false;
        c = (c << 6) | (s[i + k] & 0x3F);
    }
    return true;
}

// The case and letter-or-digit tables, built once.
struct Tables {
    std::array<std::uint8_t, 256> ansiLower{}, asciiLower{}, identity8{};
    std::array<bool, 256> ansiAlnum{};
    std::vector<char16_t> lower16, identity16;
    std::vector<bool> alnum16;

    Tables() : lower16(65536), identity16(65536), alnum16(65536) {
        for (int b = 0; b < 256; ++b) {
            identity8[b] = static_cast<std::uint8_t>(b);
            asciiLower[b] = static_cast<std::uint8_t>(b >= 'A' && b <= 'Z' ? b + 32 : b);
            char32_t u = fromCp1252(static_cast<unsigned char>(b));
            int back = toCp1252(platform::lowerChar(u));
            ansiLower[b] = static_cast<std::uint8_t>(back >= 0 ? back : b);
            ansiAlnum[b] = platform::isLetterOrDigit(u);
        }
        for (char32_t u = 0; u < 65536; ++u) {
            identity16[u] = static_cast<char16_t>(u);
            bool surrogate = u >= 0xD800 && u < 0xE000;
            char32_t l = surrogate ? u : platform::lowerChar(u);
            lower16[u] = static_cast<char16_t>(l < 0x10000 ? l : u);
            alnum16[u] = !surrogate && platform::isLetterOrDigit(u);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

enum class WordRule { Ansi, Utf8, Utf16 };

// One phrase form over units (bytes or UTF-16 units), with its KMP state.
template <class Unit> struct Pattern {
    std::vector<Unit> units; // folded
    std::vector<int> border; // border[j]: longest proper border of units[0..j)
    const Unit* fold = nullptr;
    WordRule rule = WordRule::Ansi;
    int single = -1; // the only raw unit that folds to units[0] (bytes only), or -1

    void prepare() {
        const std::size_t m = units.size();
        border.assign(m + 1, 0);
        for (std::size_t j = 1, k = 0; j < m; ++j) {
            while (k > 0 && units[j] != units[k])
                k = border[k];
            if (units[j] == units[k]) ++k;
            border[j + 1] = static_cast<int>(k);
        }
        if constexpr (sizeof(Unit) == 1) {
            int count = 0;
            for (int b = 0; b < 256; ++b)
                if (fold[b] == units[0]) single = b, ++count;
            if (count != 1) single = -1;
        }
    }
};

// Runs a set of patterns over a stream of units, keeping enough of the previous
// block to look at the character before a match and enough of the next one to
// look at the character after it.
template <class Unit> class StreamScan {
public:
    StreamScan(const std::vector<Pattern<Unit>>& patterns, bool wholeWord)
        : patterns_(patterns), wholeWord_(wholeWord), states_(patterns.size(), 0) {
        for (auto& p : patterns_)
            maxLen_ = std::max(maxLen_, p.units.size());
        if (buffer_.size() < maxLen_ + 8 + kBlockSize) buffer_.resize(maxLen_ + 8 + kBlockSize);
    }

    // Room for the next units.
    Unit* tail() { return buffer_.data() + len_; }
    std::size_t room() const { return buffer_.size() - len_; }

    // count more units are in place; eof when none will follow. True on a match.
    bool feed(std::size_t count, bool eof) {
        len_ += count;
        const std::size_t lookahead = wholeWord_ ? 4 : 0;
        std::size_t scanEnd = eof ? len_ : (len_ > lookahead ? len_ - lookahead : 0);
        if (scanEnd < pos_) scanEnd = pos_;
        for (std::size_t n = 0; n < patterns_.size(); ++n)
            if (scan(patterns_[n], states_[n], scanEnd)) return true;
        std::size_t back = std::min(scanEnd, maxLen_ + 4);
        std::size_t drop = scanEnd - back;
        if (drop) {
            std::memmove(buffer_.data(), buffer_.data() + drop, (len_ - drop) * sizeof(Unit));
            len_ -= drop;
        }
        pos_ = back;
        return false;
    }

private:
    bool scan(const Pattern<Unit>& p, int& state, std::size_t end) {
        const Unit* data = buffer_.data();
        const Unit* fold = p.fold;
        const Unit first = p.units[0];
        const std::size_t m = p.units.size();
        std::size_t k = static_cast<std::size_t>(state);
        for (std::size_t i = pos_; i < end; ++i) {
            if (k == 0) {
                if (p.single >= 0) {
                    const void* hit = std::memchr(data + i, p.single, end - i);
                    if (!hit) break;
                    i = static_cast<const Unit*>(hit) - data;
                } else {
                    while (i < end && fold[data[i]] != first)
                        ++i;
                    if (i == end) break;
                }
                k = 1;
            } else {
                const Unit c = fold[data[i]];
                while (k > 0 && p.units[k] != c)
                    k = static_cast<std::size_t>(p.border[k]);
                if (p.units[k] == c) ++k;
            }
            if (k == m) {
                if (!wholeWord_ || isWholeWord(p.rule, i + 1 - m, i + 1)) return true;
                k = static_cast<std::size_t>(p.border[m]);
            }
        }
        state = static_cast<int>(k);
        return false;
    }

    // No letter or digit right before start or at end (nothing there at the file's ends).
    bool isWholeWord(WordRule rule, std::size_t start, std::size_t end) const {
        const Tables& t = tables();
        const Unit* d = buffer_.data();
        bool hasBefore = start > 0;
        bool hasAfter = end < len_;
        switch (rule) {
        case WordRule::Ansi:
            return !(hasBefore && t.ansiAlnum[d[start - 1]]) && !(hasAfter && t.ansiAlnum[d[end]]);
        case WordRule::Utf16:
            return !(hasBefore && t.alnum16[d[start - 1]]) && !(hasAfter && t.alnum16[d[end]]);
        case WordRule::Utf8: {
            const auto* s = reinterpret_cast<const unsigned char*>(d);
            char32_t c;
            if (hasBefore) {
                std::size_t lead = start - 1;
                while (lead > 0 && start - lead < 4 && (s[lead] & 0xC0) == 0x80)
                    --lead;
                if (decodeUtf8(s, lead, start, c) && platform::isLetterOrDigit(c)) return false;
            }
            return !(hasAfter && decodeUtf8(s, end, len_, c) && platform::isLetterOrDigit(c));
        }
        }
        return true;
    }

    const std::vector<Pattern<Unit>>& patterns_;
    bool wholeWord_;
    std::vector<int> states_;
    static thread_local std::vector<Unit> buffer_; // one per thread, not one per file
    std::size_t maxLen_ = 0, len_ = 0, pos_ = 0;
};

template <class Unit> thread_local std::vector<Unit> StreamScan<Unit>::buffer_;

void appendUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

template <class Unit, class Text>
Pattern<Unit> makePattern(const Text& text, const Unit* fold, WordRule rule) {
    Pattern<Unit> p;
    p.fold = fold;
    p.rule = rule;
    for (auto ch : text)
        p.units.push_back(fold[static_cast<std::make_unsigned_t<decltype(ch)>>(ch)]);
    p.prepare();
    return p;
}

} // namespace

TStringVariants makeVariants(const std::string& utf8) {
    TStringVariants v;
    v.Utf8 = utf8;
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        char32_t c;
        if (!decodeUtf8(s, i, utf8.size(), c)) {
            c = 0xFFFD;
            i += 1;
        } else {
            i += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
        }
        appendUtf16(c, v.Unicode);
        int b = toCp1252(c);
        v.AnsiExact = v.AnsiExact && b >= 0;
        v.Ansi.push_back(static_cast<char>(b >= 0 ? b : '?'));
    }
    return v;
}

struct ContentSearch::Patterns {
    std::vector<Pattern<std::uint8_t>> noBom; // Windows-1252 and, for non-ASCII phrases, UTF-8
    std::vector<Pattern<std::uint8_t>> utf8;
    std::vector<Pattern<char16_t>> utf16;
};

ContentSearch::ContentSearch(const std::string& phrase, ContentOptions options)
    : variants_(makeVariants(phrase)), options_(options), patterns_(std::make_unique<Patterns>()) {
    if (phrase.empty()) return;
    const Tables& t = tables();
    const bool exact = options & csoCaseSensitive;
    // Windows-1252 case mapping over UTF-8 bytes would change lead and
    // continuation bytes, so UTF-8 text folds ASCII letters only.
    const std::uint8_t* ansiFold = exact ? t.identity8.data() : t.ansiLower.data();
    const std::uint8_t* utf8Fold = exact ? t.identity8.data() : t.asciiLower.data();
    const char16_t* fold16 = exact ? t.identity16.data() : t.lower16.data();
    auto& p = *patterns_;
    // Without a byte-order mark the file may be in the Windows code page or (as
    // on Linux) in UTF-8: look for both forms when they differ, and never for a
    // Windows-1252 form that had to replace characters with "?".
    if (variants_.AnsiExact) p.noBom.push_back(makePattern(variants_.Ansi, ansiFold, WordRule::Ansi));
    if (variants_.Utf8 != variants_.Ansi)
        p.noBom.push_back(makePattern(variants_.Utf8, utf8Fold, WordRule::Utf8));
    p.utf8.push_back(makePattern(variants_.Utf8, utf8Fold, WordRule::Utf8));
    p.utf16.push_back(makePattern(variants_.Unicode, fold16, WordRule::Utf16));
}

ContentSearch::~ContentSearch() = default;

namespace {

bool scanBytes(platform::RegularFileReader& file, const std::vector<Pattern<std::uint8_t>>& patterns,
               bool wholeWord, const unsigned char* head, std::size_t headLen, std::error_code& error) {
    StreamScan<std::uint8_t> scan(patterns, wholeWord);
    std::memcpy(scan.tail(), head, headLen);
    if (scan.feed(headLen, false)) return true;
    for (;;) {
        long long n = file.read(scan.tail(), std::min(scan.room(), kBlockSize), error);
        if (n < 0) return false;
        if (scan.feed(static_cast<std::size_t>(n), n == 0)) return true;
        if (n == 0) return false;
    }
}

bool scanUtf16(platform::RegularFileReader& file, const std::vector<Pattern<char16_t>>& patterns,
               bool wholeWord, bool bigEndian, const unsigned char* head, std::size_t headLen,
               std::error_code& error) {
    StreamScan<char16_t> scan(patterns, wholeWord);
    thread_local std::vector<unsigned char> block(kBlockSize + 1);
    std::size_t have = headLen;
    std::memcpy(block.data(), head, headLen);
    for (;;) {
        std::size_t units = std::min(have / 2, scan.room());
        char16_t* out = scan.tail();
        // Each unit is put together once from its two bytes, in the file's byte order.
        for (std::size_t i = 0; i < units; ++i) {
            unsigned a = block[2 * i], b = block[2 * i + 1];
            out[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
        }
        std::size_t rest = have - units * 2;
        std::memmove(block.data(), block.data() + units * 2, rest);
        long long n = file.read(block.data() + rest, kBlockSize - rest, error);
        if (n < 0) return false;
        if (scan.feed(units, n == 0)) return true;
        if (n == 0) return false;
        have = rest + static_cast<std::size_t>(n);
    }
}

} // namespace

bool ContentSearch::matches(const std::string& path, std::error_code* errorOut) const {
    std::error_code error;
    platform::RegularFileReader file;
    bool found = false;
    if (file.open(path, error)) {
        thread_local std::vector<unsigned char> head(kBlockSize);
        long long n = file.read(head.data(), kBlockSize, error);
        if (n >= 0) {
            const auto len = static_cast<std::size_t>(n);
            const unsigned char* h = head.data();
            const bool wholeWord = options_ & csoWholeWord;
            const auto& p = *patterns_;
            if (len >= 2 && h[0] == 0xFF && h[1] == 0xFE)
                found = scanUtf16(file, p.utf16, wholeWord, false, h + 2, len - 2, error);
            else if (len >= 2 && h[0] == 0xFE && h[1] == 0xFF)
                found = scanUtf16(file, p.utf16, wholeWord, true, h + 2, len - 2, error);
            else if (len >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF)
                found = scanBytes(file, p.utf8, wholeWord, h + 3, len - 3, error);
            else if (!p.noBom.empty())
                found = scanBytes(file, p.noBom, wholeWord, h, len, error);
        }
    }
    if (errorOut) *errorOut = error;
    if (error) return false;
    return (options_ & csoNegate) ? !found : found;
}

} // namespace findfile
