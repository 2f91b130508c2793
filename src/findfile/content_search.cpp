#include "findfile/content_search.h"

#include "platform/folder_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
inline bool decodeUtf8(const unsigned char* s, std::size_t i, std::size_t end, char32_t& c) {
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

// Characters whose simple case folding differs from their lower-case form.
constexpr std::pair<char32_t, char32_t> kFoldExtras[] = {
    {0x0345, 0x03B9}, {0x03C2, 0x03C3}, {0x03D0, 0x03B2}, {0x03D1, 0x03B8}, {0x03D5, 0x03C6},
    {0x03D6, 0x03C0}, {0x03F0, 0x03BA}, {0x03F1, 0x03C1}, {0x03F5, 0x03B5}, {0x017F, 0x0073},
    {0x1E9B, 0x1E61}, {0x1FBE, 0x03B9}, {0x1E9E, 0x00DF},
};

// The case and letter-or-digit tables, built once.
struct Tables {
    std::array<std::uint8_t, 256> ansiLower{}, asciiLower{}, identity8{};
    std::array<bool, 256> ansiAlnum{};
    std::vector<char16_t> lower16, identity16;
    std::vector<char32_t> fold16; // simple case folding of the Basic Multilingual Plane
    std::vector<bool> alnum16;

    Tables() : lower16(65536), identity16(65536), fold16(65536), alnum16(65536) {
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
            fold16[u] = l;
            alnum16[u] = !surrogate && platform::isLetterOrDigit(u);
        }
        for (auto [from, to] : kFoldExtras)
            fold16[from] = to;
    }

    char32_t fold(char32_t c) const { return c < 0x10000 ? fold16[c] : platform::lowerChar(c); }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

// Writes c as UTF-8 and returns its length.
std::size_t putUtf8(char32_t c, std::uint8_t* out) {
    if (c < 0x80) {
        out[0] = static_cast<std::uint8_t>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<std::uint8_t>(0xC0 | (c >> 6));
        out[1] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<std::uint8_t>(0xE0 | (c >> 12));
        out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<std::uint8_t>(0xF0 | (c >> 18));
    out[1] = static_cast<std::uint8_t>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<std::uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<std::uint8_t>(0x80 | (c & 0x3F));
    return 4;
}

// Writes the case-folded form of the UTF-8 bytes in[0..n) to out and returns how
// many input bytes it used: a sequence cut at the end waits for the next block
// unless last. Bytes that are not UTF-8 pass through unchanged. out needs room
// for 3 bytes per 2 input bytes (a fold may lengthen a character).
std::size_t foldUtf8(const unsigned char* in, std::size_t n, bool last, std::uint8_t* out,
                     std::size_t& written) {
    const Tables& t = tables();
    constexpr std::uint64_t ones = 0x0101010101010101ULL, highs = 0x8080808080808080ULL;
    std::size_t i = 0, w = 0;
    while (i < n) {
        // Text is mostly ASCII: eight bytes at a time, upper case to lower case
        // by adding 0x20 where a byte lies in 'A'..'Z'.
        while (i + 8 <= n) {
            std::uint64_t x;
            std::memcpy(&x, in + i, 8);
            if (x & highs) break;
            std::uint64_t upper = (x + ones * (0x80 - 'A')) & ~(x + ones * (0x80 - 'Z' - 1)) & highs;
            x |= upper >> 2;
            std::memcpy(out + w, &x, 8);
            i += 8, w += 8;
        }
        while (i < n && in[i] < 0x80)
            out[w++] = t.asciiLower[in[i++]];
        if (i == n) break;
        const unsigned char b = in[i];
        if (b < 0xC2 || b >= 0xF5) { // never starts a character
            out[w++] = b;
            ++i;
            continue;
        }
        char32_t c;
        if (decodeUtf8(in, i, n, c)) {
            const std::size_t len = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            const char32_t f = t.fold(c);
            if (f == c) {
                std::memcpy(out + w, in + i, len);
                w += len;
            } else {
                w += putUtf8(f, out + w);
            }
            i += len;
        } else if (!last && n - i < 4) {
            break; // possibly cut at the block's end
        } else {
            out[w++] = b;
            ++i;
        }
    }
    written = w;
    return i;
}

std::string foldUtf8(const std::string& text) {
    std::string out(text.size() * 2 + 4, '\0');
    std::size_t written = 0;
    foldUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size(), true,
             reinterpret_cast<std::uint8_t*>(out.data()), written);
    out.resize(written);
    return out;
}

// UTF-8 bytes look like Windows-1252 letters and signs; where the neighbour is
// a whole UTF-8 character, it is judged as that character.
bool utf8LetterBefore(const unsigned char* s, std::size_t start, bool& letter) {
    std::size_t lead = start - 1;
    while (lead > 0 && start - lead < 4 && (s[lead] & 0xC0) == 0x80)
        --lead;
    char32_t c;
    if (!decodeUtf8(s, lead, start, c) || lead + (c < 0x80      ? 1
                                                  : c < 0x800   ? 2
                                                  : c < 0x10000 ? 3
                                                                : 4) !=
                                              start)
        return false;
    letter = platform::isLetterOrDigit(c);
    return true;
}

bool utf8LetterAt(const unsigned char* s, std::size_t at, std::size_t end, bool& letter) {
    char32_t c;
    if (!decodeUtf8(s, at, end, c)) return false;
    letter = platform::isLetterOrDigit(c);
    return true;
}

// The first position in [i, end) holding one of the count bytes of wanted (2 to 4),
// or end: sixteen bytes at a time where the processor allows.
std::size_t findAnyOf(const std::uint8_t* data, std::size_t i, std::size_t end,
                      const std::array<std::uint8_t, 4>& wanted, int count) {
    const std::uint8_t a = wanted[0], b = wanted[1], c = wanted[count > 2 ? 2 : 0],
                       d = wanted[count > 3 ? 3 : 0];
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(static_cast<char>(a)), vb = _mm_set1_epi8(static_cast<char>(b)),
                  vc = _mm_set1_epi8(static_cast<char>(c)), vd = _mm_set1_epi8(static_cast<char>(d));
    for (; i + 16 <= end; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
        const __m128i hit = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                         _mm_or_si128(_mm_cmpeq_epi8(x, vc), _mm_cmpeq_epi8(x, vd)));
        if (const int mask = _mm_movemask_epi8(hit))
            return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
#endif
    for (; i < end; ++i)
        if (data[i] == a || data[i] == b || data[i] == c || data[i] == d) return i;
    return end;
}

enum class WordRule { Ansi, Utf8, Utf16 };

// One phrase form over units (bytes or UTF-16 units), with its KMP state.
template <class Unit> struct Pattern {
    std::vector<Unit> units; // folded
    std::vector<int> border; // border[j]: longest proper border of units[0..j)
    const Unit* fold = nullptr;
    WordRule rule = WordRule::Ansi;
    int single = -1; // the only raw unit that folds to units[0] (bytes only), or -1
    // The raw bytes that fold to units[0] when there are a few (bytes only; 0 when many).
    std::array<std::uint8_t, 4> firsts{};
    int firstCount = 0;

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
                if (fold[b] == units[0]) {
                    single = b;
                    if (count < static_cast<int>(firsts.size()))
                        firsts[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(b);
                    ++count;
                }
            if (count != 1) single = -1;
            firstCount = count <= static_cast<int>(firsts.size()) ? count : 0;
        }
    }
};

// Runs a set of patterns over a stream of units, keeping enough of the previous
// block to look at the character before a match and enough of the next one to
// look at the character after it.
template <class Unit> class StreamScan {
public:
    // buffer is reused from file to file; room() is always at least blockRoom.
    StreamScan(const std::vector<Pattern<Unit>>& patterns, bool wholeWord, std::vector<Unit>& buffer,
               std::size_t blockRoom = kBlockSize)
        : patterns_(patterns), wholeWord_(wholeWord), states_(patterns.size(), 0), buffer_(buffer) {
        for (auto& p : patterns_)
            maxLen_ = std::max(maxLen_, p.units.size());
        if (buffer_.size() < maxLen_ + 8 + blockRoom) buffer_.resize(maxLen_ + 8 + blockRoom);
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
                } else if constexpr (sizeof(Unit) == 1) {
                    if (p.firstCount) {
                        i = findAnyOf(data, i, end, p.firsts, p.firstCount);
                    } else {
                        while (i < end && fold[data[i]] != first)
                            ++i;
                    }
                    if (i == end) break;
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
        case WordRule::Ansi: {
            const auto* s = reinterpret_cast<const unsigned char*>(d);
            bool letter = false;
            if (hasBefore && (utf8LetterBefore(s, start, letter) ? letter : t.ansiAlnum[d[start - 1]]))
                return false;
            return !(hasAfter && (utf8LetterAt(s, end, len_, letter) ? letter : t.ansiAlnum[d[end]]));
        }
        case WordRule::Utf16:
            return !(hasBefore && t.alnum16[d[start - 1]]) && !(hasAfter && t.alnum16[d[end]]);
        case WordRule::Utf8: {
            // Bytes of a broken sequence count as letters: they are most likely part of one.
            const auto* s = reinterpret_cast<const unsigned char*>(d);
            bool letter = false;
            if (hasBefore && (utf8LetterBefore(s, start, letter) ? letter : s[start - 1] >= 0x80))
                return false;
            return !(hasAfter && (utf8LetterAt(s, end, len_, letter) ? letter : s[end] >= 0x80));
        }
        }
        return true;
    }

    const std::vector<Pattern<Unit>>& patterns_;
    bool wholeWord_;
    std::vector<int> states_;
    std::vector<Unit>& buffer_;
    std::size_t maxLen_ = 0, len_ = 0, pos_ = 0;
};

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
    // Without a byte-order mark: over the bytes as read, and over their UTF-8 case folding.
    std::vector<Pattern<std::uint8_t>> noBom, noBomFolded;
    std::vector<Pattern<std::uint8_t>> utf8, utf8Folded;
    std::vector<Pattern<char16_t>> utf16;
};

ContentSearch::ContentSearch(const std::string& phrase, ContentOptions options)
    : variants_(makeVariants(phrase)), options_(options), patterns_(std::make_unique<Patterns>()) {
    if (phrase.empty()) return;
    const Tables& t = tables();
    const bool exact = options & csoCaseSensitive;
    const std::uint8_t* ansiFold = exact ? t.identity8.data() : t.ansiLower.data();
    const char16_t* fold16 = exact ? t.identity16.data() : t.lower16.data();
    auto& p = *patterns_;
    // Without a byte-order mark the file may be in the Windows code page or (as
    // on Linux) in UTF-8: look for both forms when they differ, and never for a
    // Windows-1252 form that had to replace characters with "?".
    if (variants_.AnsiExact) p.noBom.push_back(makePattern(variants_.Ansi, ansiFold, WordRule::Ansi));
    const bool utf8Differs = variants_.Utf8 != variants_.Ansi;
    if (exact) {
        if (utf8Differs) p.noBom.push_back(makePattern(variants_.Utf8, t.identity8.data(), WordRule::Utf8));
        p.utf8.push_back(makePattern(variants_.Utf8, t.identity8.data(), WordRule::Utf8));
    } else {
        // Any case in UTF-8 compares the folded text: case mapping byte by byte
        // cannot reach letters beyond ASCII.
        std::string folded = foldUtf8(variants_.Utf8);
        if (utf8Differs) p.noBomFolded.push_back(makePattern(folded, t.identity8.data(), WordRule::Utf8));
        p.utf8Folded.push_back(makePattern(folded, t.identity8.data(), WordRule::Utf8));
    }
    p.utf16.push_back(makePattern(variants_.Unicode, fold16, WordRule::Utf16));
}

ContentSearch::~ContentSearch() = default;

namespace {

using BytePatterns = std::vector<Pattern<std::uint8_t>>;

// Streams the file through the raw patterns and, when there are any, the folded
// ones; head holds the first bytes, already read.
bool scanBytes(platform::RegularFileReader& file, const BytePatterns& raw, const BytePatterns& folded,
               bool wholeWord, const unsigned char* head, std::size_t headLen, platform::Failure& error) {
    thread_local std::vector<std::uint8_t> rawBuffer, foldedBuffer;
    thread_local std::vector<unsigned char> staging(kBlockSize + 8);
    StreamScan<std::uint8_t> rawScan(raw, wholeWord, rawBuffer);
    if (folded.empty()) {
        std::memcpy(rawScan.tail(), head, headLen);
        if (rawScan.feed(headLen, false)) return true;
        for (;;) {
            auto n = file.read(rawScan.tail(), std::min(rawScan.room(), kBlockSize));
            if (!n) {
                error = n.failure();
                return false;
            }
            if (rawScan.feed(*n, *n == 0)) return true;
            if (*n == 0) return false;
        }
    }
    StreamScan<std::uint8_t> foldedScan(folded, wholeWord, foldedBuffer, kBlockSize * 3 / 2 + 8);
    std::size_t pending = headLen; // bytes in staging not yet folded
    std::memcpy(staging.data(), head, headLen);
    std::size_t fresh = headLen;
    for (bool eof = false;;) {
        if (!raw.empty()) {
            std::memcpy(rawScan.tail(), staging.data() + pending - fresh, fresh);
            if (rawScan.feed(fresh, eof)) return true;
        }
        std::size_t written = 0;
        std::size_t used = foldUtf8(staging.data(), pending, eof, foldedScan.tail(), written);
        if (foldedScan.feed(written, eof)) return true;
        if (eof) return false;
        std::memmove(staging.data(), staging.data() + used, pending - used);
        pending -= used;
        auto n = file.read(staging.data() + pending, kBlockSize);
        if (!n) {
            error = n.failure();
            return false;
        }
        fresh = *n;
        pending += fresh;
        eof = fresh == 0;
    }
}

bool scanUtf16(platform::RegularFileReader& file, const std::vector<Pattern<char16_t>>& patterns,
               bool wholeWord, bool bigEndian, const unsigned char* head, std::size_t headLen,
               platform::Failure& error) {
    thread_local std::vector<char16_t> buffer;
    StreamScan<char16_t> scan(patterns, wholeWord, buffer);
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
        auto n = file.read(block.data() + rest, kBlockSize - rest);
        if (!n) {
            error = n.failure();
            return false;
        }
        if (scan.feed(units, *n == 0)) return true;
        if (*n == 0) return false;
        have = rest + *n;
    }
}

} // namespace

platform::Result<bool> ContentSearch::matches(const std::string& path) const {
    platform::RegularFileReader file;
    return judge(file, file.open(path));
}

platform::Result<bool> ContentSearch::matchesIn(const platform::FolderReader& folder,
                                                const std::string& name) const {
    platform::RegularFileReader file;
    return judge(file, file.openIn(folder, name));
}

platform::Result<bool> ContentSearch::judge(platform::RegularFileReader& file,
                                            const platform::Status& opened) const {
    bool found = false;
    platform::Failure error = opened ? platform::Failure() : opened.failure();
    if (opened) {
        thread_local std::vector<unsigned char> head(kBlockSize);
        auto n = file.read(head.data(), kBlockSize);
        if (!n) error = n.failure();
        if (n) {
            const auto len = *n;
            const unsigned char* h = head.data();
            const bool wholeWord = options_ & csoWholeWord;
            const auto& p = *patterns_;
            if (len >= 2 && h[0] == 0xFF && h[1] == 0xFE)
                found = scanUtf16(file, p.utf16, wholeWord, false, h + 2, len - 2, error);
            else if (len >= 2 && h[0] == 0xFE && h[1] == 0xFF)
                found = scanUtf16(file, p.utf16, wholeWord, true, h + 2, len - 2, error);
            else if (len >= 3 && h[0] == 0xEF && h[1] == 0xBB && h[2] == 0xBF)
                found = scanBytes(file, p.utf8, p.utf8Folded, wholeWord, h + 3, len - 3, error);
            else if (!p.noBom.empty() || !p.noBomFolded.empty())
                found = scanBytes(file, p.noBom, p.noBomFolded, wholeWord, h, len, error);
        }
    }
    if (!opened || error.code || !error.message.empty()) return error;
    return (options_ & csoNegate) ? !found : found;
}

} // namespace findfile
