/*
 * Table tests for two display helpers: ConvertToDisplaySize, which turns a byte count into KB, MB
 * or GB text, and GetFileType, which describes a file from its extension.
 */
#include "shell/helpers.h"

#include <gtest/gtest.h>

#include <limits>

// KB is bytes divided by 1024, rounded up (1025 bytes shows 2 KB). MB is KB divided by 1024,
// rounded down (100,000 KB shows 97 MB). Negative counts show 0 KB.
TEST(ConvertToDisplaySize, Thresholds) {
    struct Case {
        std::int64_t bytes;
        const char* shown;
    } cases[] = {
        {0, "0 KB"},
        {1, "1 KB"},
        {1024, "1 KB"},
        {1025, "2 KB"},
        {-5, "0 KB"},
        {102398976, "99999 KB"},
        {102400000, "97 MB"},   // 100,000 KB
        {1023998976, "976 MB"}, // 999,999 KB
        {1024000000, "976 MB"}, // 1,000,000 KB would read "0 GB"; stays in MB
        {1048574976, "999 MB"}, // 1,023,999 KB
        {1048576000, "1 GB"},   // 1,024,000 KB: 1 GB is 1,024,000 KB here
        {2048000000, "1 GB"},   // 2,000,000 KB
        {5368709120, "5 GB"},
        {std::numeric_limits<std::int64_t>::max(), "8796093022 GB"}, // no overflow while rounding up
    };
    for (const auto& c : cases)
        EXPECT_EQ(ConvertToDisplaySize(c.bytes), c.shown) << c.bytes;
}

TEST(GetFileType, ByExtensionOnly) {
    // The folder does not exist, so the type must come from the extension alone.
    EXPECT_EQ(GetFileType("/no/such/folder/readme.txt"), "plain text document");
    EXPECT_EQ(GetFileType("archive.ZIP"), GetFileType("archive.zip"));
    // An unknown extension gives its upper-case form followed by File.
    EXPECT_EQ(GetFileType("thing.qqqzz"), "QQQZZ File");
    EXPECT_EQ(GetFileType("Makefile-without-ext"), "File");
    EXPECT_LE(GetFileType("x.pdf").size(), 80u);
}
