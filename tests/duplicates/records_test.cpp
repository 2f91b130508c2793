/*
 * Checks that clone and node records encode to fixed-size byte layouts and decode back to the same
 * values. The helpers build expected bytes from length-prefixed text fields and little-endian
 * 32-bit integers. Paths in Windows-1252 are stored in that code page and others carry a *U8*
 * marker. Paths too long for their field become a *LONG* reference into a LongTexts companion,
 * without which decoding refuses the record.
 */
#include "duplicates/records.h"
#include "platform/short_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace duplicates;

using Bytes = std::string;

// One length byte, the text bytes, then zeros up to field; bytes.size() must stay below field and
// below 256 for the length byte to hold it.
Bytes shortString(const std::string& bytes, std::size_t field) {
    Bytes out(field, '\0');
    out[0] = static_cast<char>(bytes.size());
    std::memcpy(out.data() + 1, bytes.data(), bytes.size());
    return out;
}

// Lowest byte first: int32(42) gives 2A 00 00 00 and int32(-1) gives four 0xFF bytes.
Bytes int32(std::int32_t v) {
    Bytes out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(static_cast<std::uint32_t>(v) >> (8 * i));
    return out;
}

// EXPECT_TRUE rather than ASSERT_TRUE, because gtest's ASSERT macros cannot be used in a function
// that returns a value.
Bytes encoded(const TCloneRecord& r) {
    unsigned char out[kCloneRecordSize];
    EXPECT_TRUE(encodeCloneRecord(r, out));
    return Bytes(reinterpret_cast<char*>(out), sizeof out);
}

Bytes encoded(const TNodeRecord& r) {
    unsigned char out[kNodeRecordSize];
    EXPECT_TRUE(encodeNodeRecord(r, out));
    return Bytes(reinterpret_cast<char*>(out), sizeof out);
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    while (n-- > 0)
        out += s;
    return out;
}

const unsigned char* raw(const Bytes& b) {
    return reinterpret_cast<const unsigned char*>(b.data());
}

TEST(Records, CloneRecordLayoutByteForByte) {
    TCloneRecord r{
        "/data/Zoë/café.txt", "1234", "plain text document", "01/02/2024 10:11:12", 5, 2, 17, 42, ""};
    // Widths 256 + 51 + 77 + 51 + 1 + 4×4 + 256 add up to 708, checked next against
    // kCloneRecordSize; ë and é appear as the single bytes 0xEB and 0xE9.
    Bytes expected = shortString("/data/Zo\xEB/caf\xE9.txt", 256) + shortString("1234", 51) +
                     shortString("plain text document", 77) + shortString("01/02/2024 10:11:12", 51) +
                     Bytes(1, '\0') + int32(5) + int32(2) + int32(17) + int32(42) + Bytes(256, '\0');
    ASSERT_EQ(expected.size(), kCloneRecordSize);
    EXPECT_EQ(encoded(r), expected);
    EXPECT_EQ(decodeCloneRecord(raw(expected)), r);
}

TEST(Records, NodeRecordLayoutByteForByte) {
    TNodeRecord n{"café.txt", "/data/café.txt", "20 KB", -1, "(40 KB in 2 files.)"};
    // Widths 256 + 256 + 21 + 3 + 4 + 41 + 3 make 584; the three-byte gaps are zero padding.
    Bytes expected = shortString("caf\xE9.txt", 256) + shortString("/data/caf\xE9.txt", 256) +
                     shortString("20 KB", 21) + Bytes(3, '\0') + int32(-1) +
                     shortString("(40 KB in 2 files.)", 41) + Bytes(3, '\0');
    ASSERT_EQ(expected.size(), kNodeRecordSize);
    EXPECT_EQ(encoded(n), expected);
    EXPECT_EQ(decodeNodeRecord(raw(expected)), n);
}

TEST(Records, WindowsWrittenRecordsLoad) {
    // Windows-1252 bytes, including the 0x80..0x9F range and padding left with junk.
    Bytes rec = shortString("C:\\Users\\Zo\xEB\\\x80 \x93quoted\x94.txt", 256) + shortString("99", 51) +
                shortString("Text Document", 77) + shortString("1/2/2024 10:11 AM", 51) + Bytes(1, '\x7f') +
                int32(3) + int32(1) + int32(0) + int32(1) + shortString("", 256);
    // Offset 200 lies inside the path field but past the count in its length byte, so the decoder
    // must ignore it.
    rec[200] = '\x55'; // after the text: no meaning
    auto r = decodeCloneRecord(raw(rec));
    ASSERT_TRUE(r);
    // 0x80, 0x93 and 0x94 decode to €, “ and ”, their Windows-1252 meanings.
    EXPECT_EQ(r->FileName, "C:\\Users\\Zoë\\€ “quoted”.txt");
    EXPECT_EQ(r->size(), 99u);
}

TEST(Records, PathsOutsideWindows1252SurviveAndOldReadersCannotMisreadThem) {
    const std::string paths[] = {
        "/home/u/Фото/снимок.jpg",
        "/home/u/写真.png",
        std::string("/home/u/raw\xFF\xFE.bin"),
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path);
        TCloneRecord r{path, "1", "t", "d", 0, 1, 0, 1, ""};
        Bytes b = encoded(r);
        // An older reader sees a name no Windows path can have.
        EXPECT_EQ(b.substr(1, 4), "*U8*");
        EXPECT_EQ(decodeCloneRecord(raw(b)), r);
    }
}

TEST(Records, PathsThatDoNotFitAreNeverCut) {
    // fits (254 bytes) is stored. full (255) is refused. wide plus 121 x's is 1 + 124 + 2 + 3 +
    // 121 = 251 UTF-8 bytes; because ✓ needs the four-byte *U8* marker, that reaches 255 and is
    // refused like full.
    const std::string fits = "/" + std::string(253, 'p');        // 254 bytes
    const std::string full = "/" + std::string(254, 'p');        // would fill the field
    const std::string wide = "/" + std::string(124, 'p') + "é✓"; // marked form too long
    struct Case {
        std::string path;
        bool stored;
    } cases[] = {{fits, true},
                 {full, false},
                 {"/x/" + std::string(300, 'q'), false},
                 {wide + std::string(121, 'x'), false}};
    for (const auto& c : cases) {
        unsigned char out[kCloneRecordSize];
        TCloneRecord r{c.path, "1", "t", "d", 0, 1, 0, 1, ""};
        // Without a companion both encoders return false rather than cutting the path.
        EXPECT_EQ(encodeCloneRecord(r, out), c.stored) << c.path.size();
        TNodeRecord n{"p", c.path, "1 KB", 0, "s"};
        unsigned char nout[kNodeRecordSize];
        EXPECT_EQ(encodeNodeRecord(n, nout), c.stored) << c.path.size();
    }
    // A field filled to the last byte may hold a path older writers cut: not used.
    Bytes filled = encoded(TCloneRecord{fits, "1", "t", "d", 0, 1, 0, 1, ""});
    // Length 255 with the last byte filled is refused even though every byte of the text is
    // present.
    filled[0] = static_cast<char>(255);
    filled[255] = 'p';
    EXPECT_FALSE(decodeCloneRecord(raw(filled)));
}

TEST(Records, LongPathsAndNamesGoToTheCompanionAndOldReadersDropThem) {
    const std::string longName(250, 'n');
    const std::string cases[] = {
        "/" + std::string(254, 'p'),
        "/x/" + std::string(300, 'q') + "/" + longName,
        "/" + repeat("ж", 200),
        "/" + std::string(260, 'r') + "\xFF ",
    };
    platform::LongTexts companion;
    std::vector<Bytes> clones, nodes;
    for (const auto& path : cases) {
        unsigned char out[kCloneRecordSize];
        ASSERT_TRUE(encodeCloneRecord(TCloneRecord{path, "1", "t", "d", 0, 1, 0, 1, ""}, out, &companion));
        clones.emplace_back(reinterpret_cast<char*>(out), sizeof out);
        unsigned char nout[kNodeRecordSize];
        ASSERT_TRUE(encodeNodeRecord(TNodeRecord{longName, path, "1 KB", 0, "s"}, nout, &companion));
        nodes.emplace_back(reinterpret_cast<char*>(nout), sizeof nout);
    }
    // The companion goes through serialize and parse, as a later load would read it from disk.
    auto fromFile = platform::LongTexts::parse(companion.serialize());
    ASSERT_TRUE(fromFile);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(clones[i].substr(1, 6), "*LONG*"); // no file anywhere has that path
        EXPECT_EQ(decodeCloneRecord(raw(clones[i]), &*fromFile)->FileName, cases[i]);
        auto n = decodeNodeRecord(raw(nodes[i]), &*fromFile);
        ASSERT_TRUE(n);
        EXPECT_EQ(n->NodeName, longName);
        EXPECT_EQ(n->NodePath, cases[i]);
        // With no companion, or an empty one, the *LONG* reference cannot be resolved and the
        // record is refused.
        EXPECT_FALSE(decodeCloneRecord(raw(clones[i]))); // a reader without the companion
        EXPECT_FALSE(decodeNodeRecord(raw(nodes[i])));
        const platform::LongTexts stale;
        EXPECT_FALSE(decodeCloneRecord(raw(clones[i]), &stale));
    }
    // A path that merely looks like a reference is stored as itself.
    unsigned char out[kCloneRecordSize];
    // *LONG*0 only resembles a reference, so it must decode to the same record with or without the
    // companion.
    TCloneRecord lookalike{"*LONG*0", "1", "t", "d", 0, 1, 0, 1, ""};
    ASSERT_TRUE(encodeCloneRecord(lookalike, out, &companion));
    EXPECT_EQ(decodeCloneRecord(out, &*fromFile), lookalike);
    EXPECT_EQ(decodeCloneRecord(out), lookalike);
    // A companion cut inside an entry is refused.
    std::string bytes = companion.serialize();
    EXPECT_FALSE(platform::LongTexts::parse(bytes.substr(0, bytes.size() - 1)));
    EXPECT_FALSE(platform::LongTexts::parse(bytes.substr(0, 2)));
}

TEST(Records, DisplayTextsAreCutToTheirField) {
    // A 77-byte field holds 76 text bytes after its length byte and a 51-byte field holds 50, so
    // 100 t's come back as 76 and 60 d's as 50.
    TCloneRecord r{"/a", "1", std::string(100, 't'), std::string(60, 'd'), 0, 1, 0, 1, ""};
    auto back = decodeCloneRecord(raw(encoded(r)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FileType, std::string(76, 't'));
    EXPECT_EQ(back->FileDate, std::string(50, 'd'));
    // Cut at a character boundary in the marked form.
    r.FileType = repeat("ж", 40);
    back = decodeCloneRecord(raw(encoded(r)));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->FileType, repeat("ж", 36));
    // A text that starts like the marker reads back as written.
    r.FileType = "*U8*Type";
    EXPECT_EQ(decodeCloneRecord(raw(encoded(r)))->FileType, "*U8*Type");
}

TEST(Records, DamagedRecordsAreRefused) {
    // Offsets follow the layout: 0 is the path length, 256 the size length, 257 its first
    // character, 307 = 256 + 51 the type length and 384 = 307 + 77 the date length. Each bad
    // length exceeds the field's 50, 76 or 50 text bytes.
    const Bytes good = encoded(TCloneRecord{"/a/b", "12", "t", "d", 0, 1, 0, 1, ""});
    struct Case {
        const char* what;
        std::size_t offset;
        char value;
    } cases[] = {
        {"size length past its field", 256, 60},
        {"type length past its field", 307, 90},
        {"date length past its field", 384, 51},
        {"size not a number", 257, 'x'},
        {"empty path", 0, 0},
        {"empty size", 256, 0},
    };
    for (const auto& c : cases) {
        Bytes b = good;
        b[c.offset] = c.value;
        EXPECT_FALSE(decodeCloneRecord(raw(b))) << c.what;
    }
    EXPECT_TRUE(decodeCloneRecord(raw(good)));
}

TEST(Records, NodeSummaryCoversEveryGroupOfTheName) {
    std::vector<TCloneRecord> clones = {
        {"/1/a.txt", "1024", "", "", 0, 1, 0, 1, ""}, {"/2/a.txt", "1024", "", "", 0, 1, 0, 2, ""},
        {"/1/b.txt", "7", "", "", 0, 2, 1, 3, ""},    {"/3/a.txt", "4096", "", "", 0, 1, 2, 4, ""},
        {"/3/A.txt", "4096", "", "", 0, 1, 3, 5, ""},
    };
    // Only the three a.txt rows count: 1024 + 1024 + 4096 = 6144 bytes, shown as 6 KB. They span
    // groups 0 and 2, while the b.txt and /3/A.txt rows are left out.
    EXPECT_EQ(NodeSummary("/x/a.txt", clones), "(6 KB in 3 files.)");
    // 6000000000 bytes is about 5.59 × 1024³ and shows as 5 GB, so units are powers of 1024 and
    // the figure is rounded down.
    EXPECT_EQ(nodeSummaryText(6000000000ull, 2), "(5 GB in 2 files.)");
}

} // namespace
