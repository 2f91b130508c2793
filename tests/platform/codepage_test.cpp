/*
 * Checks the platform code page conversions. Single Windows-1252 bytes must decode to UTF-8, all
 * 256 bytes must round-trip and report the trip lossless, and UTF-8 must encode back to 1252 with
 * '?' for what cannot be kept. DOS code page 437 bytes must decode too.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace {

TEST(CodePage, DecodesWindows1252IncludingTheUndefinedPositions) {
    struct Case {
        unsigned char byte;
        const char* utf8;
    };
    // The positions 0x81, 0x8D, 0x8F, 0x90 and 0x9D are expected to decode to the code point of
    // the same value rather than fail, and the round-trip test below relies on that.
    const Case cases[] = {
        {0x41, "A"},      {0x80, "\u20AC"}, {0x81, "\u0081"}, {0x8D, "\u008D"},
        {0x8F, "\u008F"}, {0x90, "\u0090"}, {0x9D, "\u009D"}, {0x9F, "\u0178"},
        {0xA0, "\u00A0"}, {0xE9, "\u00E9"}, {0x96, "\u2013"}, {0xFF, "\u00FF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::cp1252ToUtf8(std::string(1, static_cast<char>(c.byte))), c.utf8) << int(c.byte);
}

TEST(CodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    // Starts false, so the test sees the call set it to true rather than a leftover value.
    bool lossless = false;
    EXPECT_EQ(platform::utf8ToCp1252(platform::cp1252ToUtf8(all), &lossless), all);
    EXPECT_TRUE(lossless);
}

TEST(CodePage, EncodingMarksWhatItCouldNotKeep) {
    struct Case {
        std::string utf8;
        std::string expected;
        bool lossless;
    };
    // The counts show the rule for bad input: one '?' for each character with no 1252 byte, and
    // one '?' for each byte that is not valid UTF-8. That is why the overlong case gives two and
    // the surrogate case gives three.
    const Case cases[] = {
        {"caf\u00E9 \u20AC5",
         "caf\xE9 \x80"
         "5",
         true},
        {"\u03A9mega", "?mega", false}, // Greek is not in 1252
        {"\U0001F600", "?", false},     // one '?' per character, not per byte
        {"a\xFF"
         "b",
         "a?b", false},                 // not UTF-8 at all
        {"\xC0\xAF", "??", false},      // overlong encoding of '/'
        {"\xED\xA0\x80", "???", false}, // a lone surrogate
        {"", "", true},
    };
    for (const Case& c : cases) {
        // Starts opposite to the expected flag, so the check proves utf8ToCp1252 wrote it in each
        // case.
        bool lossless = !c.lossless;
        EXPECT_EQ(platform::utf8ToCp1252(c.utf8, &lossless), c.expected) << c.utf8;
        EXPECT_EQ(lossless, c.lossless) << c.utf8;
    }
}

TEST(CodePage, DecodesDosCodePage437) {
    EXPECT_EQ(platform::cp437ToUtf8("\x81"
                                    "ber"),
              "\u00FCber");
    EXPECT_EQ(platform::cp437ToUtf8("Stra\xE1"
                                    "e"),
              "Stra\u00DFe");
    EXPECT_EQ(platform::cp437ToUtf8("\xB0\xC9\xFF"), "\u2591\u2554\u00A0");
    EXPECT_EQ(platform::cp437ToUtf8("plain.txt"), "plain.txt");
}

} // namespace
