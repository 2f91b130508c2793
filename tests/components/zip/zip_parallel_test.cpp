// Test and extract read entries on several threads; what the caller sees must be
// what reading them one by one gives: reports and failures in entry order, the
// last of two same-named entries wins, a cancel leaves no partial file behind,
// and a read nested in another's sink does not disturb it.
#include "components/crc/crc32.h"
#include "zip_support.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace ziptest;
using orvtest::readFile;

namespace {

// Zip fields are little-endian, so the low byte goes first.
void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}
// The low 16 bits are written first, as four little-endian bytes.
void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

// badCrc flips the lowest bit of the recorded CRC, so the data no longer matches it and reading
// the entry reports a CRC error.
struct RawFile {
    std::string name, data;
    bool badCrc = false;
};

// An archive of stored entries exactly as listed (same names allowed), written by hand.
void writeStoredZip(const fs::path& path, const std::vector<RawFile>& files) {
    // out collects each local header followed by its data, and central the directory records,
    // which go after all the data. The 32- and 16-bit casts assume an archive below 4 GiB with
    // fewer than 65536 entries.
    std::string out, central;
    for (const auto& f : files) {
        std::uint32_t crc = crc::crc32(f.data) ^ (f.badCrc ? 1u : 0u);
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        // These fields are shared, in this order, by the local and the central header, from
        // version needed to extra length. Both sizes are equal because entries are stored
        // uncompressed.
        auto common = [&](std::string& s) {
            put16(s, 10);         // version needed
            put16(s, 0);          // flags
            put16(s, 0);          // stored
            put32(s, 0x00210000); // 1980-01-01
            put32(s, crc);
            put32(s, static_cast<std::uint32_t>(f.data.size()));
            put32(s, static_cast<std::uint32_t>(f.data.size()));
            put16(s, static_cast<std::uint32_t>(f.name.size()));
            put16(s, 0); // extra
        };
        put32(out, 0x04034b50);
        common(out);
        out += f.name + f.data;
        // Central record: version made by, the shared fields, then comment length, disk start, and
        // internal and external attributes, all zero, and finally the offset of the entry's local
        // header.
        put32(central, 0x02014b50);
        put16(central, 20);
        common(central);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, 0);
        put32(central, offset);
        central += f.name;
    }
    std::uint32_t cdOffset = static_cast<std::uint32_t>(out.size());
    out += central;
    // End record: both disk numbers are zero, the entry count appears twice, then the directory's
    // size and offset, and no comment.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(files.size()));
    put16(out, static_cast<std::uint32_t>(files.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, cdOffset);
    put16(out, 0);
    // The temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << out;
}

// Names are spread over three folders with a three-digit number; for example, i = 37 gives
// dir1/f037.txt.
std::string fillerName(int i) {
    char name[32];
    std::snprintf(name, sizeof name, "dir%d/f%03d.txt", i % 3, i);
    return name;
}

// Any name starting with .orvzip- counts as an extraction temporary left behind.
bool anyTemporaryLeft(const fs::path& dir) {
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.path().filename().string().rfind(".orvzip-", 0) == 0) return true;
    return false;
}

class ZipParallelTest : public orvtest::SandboxTest {
protected:
    void SetUp() override { fs::create_directories(sandbox.work()); }
    fs::path archive() const { return sandbox.work() / "many.zip"; }
    fs::path out() const { return sandbox.work() / "out"; }
    zip::Error extract(zip::ZipMaster& z, unsigned options) {
        z.extrBaseDir = out().string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs | options;
        return z.Extract();
    }
};

// 200 entries whose sizes grow by 37 bytes each; entries 37 and 150 have bad CRCs. Test and
// Extract must both end PartlyFailed with 198 successes and exactly two messages in entry order.
// Their NewFile reports must be numbered 1 to 200, in archive order.
TEST_F(ZipParallelTest, ReportsAndFailuresComeInEntryOrder) {
    std::vector<RawFile> files;
    for (int i = 0; i < 200; ++i)
        files.push_back(
            {fillerName(i), textData(500 + static_cast<std::size_t>(i) * 37, i), i == 37 || i == 150});
    writeStoredZip(archive(), files);

    for (bool testOnly : {true, false}) {
        SCOPED_TRACE(testOnly ? "test" : "extract");
        zip::ZipMaster z;
        Recorder rec;
        z.setObserver(&rec);
        z.unattended = true;
        ASSERT_FALSE(z.setZipFileName(archive().string()));
        zip::Error e = testOnly ? z.Test() : extract(z, 0);
        EXPECT_EQ(e.code, zip::ErrorCode::PartlyFailed) << e.message;
        EXPECT_EQ(z.successCount(), 198);
        ASSERT_EQ(rec.messages.size(), 2u) << rec.allMessages();
        EXPECT_NE(rec.messages[0].message.find("f037.txt\" has a CRC error"), std::string::npos)
            << rec.allMessages();
        EXPECT_NE(rec.messages[1].message.find("f150.txt\" has a CRC error"), std::string::npos)
            << rec.allMessages();
        std::vector<std::string> announced;
        for (const auto& r : rec.reports)
            if (r.kind == zip::ProgressType::NewFile) {
                EXPECT_EQ(r.itemNumber, static_cast<int>(announced.size()) + 1);
                announced.push_back(r.itemName);
            }
        ASSERT_EQ(announced.size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i)
            EXPECT_EQ(announced[i], files[i].name);
        if (testOnly) continue;
        // Bad-CRC entries are expected to read as empty, and f037 must not exist at all, so no
        // partial output is kept.
        for (const auto& f : files)
            EXPECT_EQ(readFile(out() / f.name), f.badCrc ? "" : f.data) << f.name;
        EXPECT_FALSE(fs::exists(out() / "dir1/f037.txt"));
        EXPECT_FALSE(anyTemporaryLeft(out()));
    }
}

// Each case puts two clashing entries among 30 fillers. It checks the file they leave, that the
// expected message appears or that there is no message at all, and that every filler is whole.
TEST_F(ZipParallelTest, ClashingNamesEndAsWhenReadOneByOne) {
    struct Case {
        const char* label;
        std::vector<RawFile> clash; // put around fillers, in this order
        unsigned options;
        std::string file, content; // what the clash leaves in out()
        std::string message;       // a message that must appear ("" for none)
    };
    // Without ExtrOverWrite the first copy stays and a message says so. With names differing only
    // in case, the later spelling must read back with its content. A plain file named a blocks the
    // folder that a/b.txt needs.
    const Case cases[] = {
        {"same name, overwrite",
         {{"dup.txt", "first"}, {"dup.txt", "second"}},
         zip::ExtrOverWrite,
         "dup.txt",
         "second",
         ""},
        {"same name, keep",
         {{"dup.txt", "first"}, {"dup.txt", "second"}},
         0,
         "dup.txt",
         "first",
         "Kept the existing file"},
        {"names differing in case, overwrite",
         {{"Case/Name.txt", "upper"}, {"case/NAME.txt", "again"}},
         zip::ExtrOverWrite,
         "case/NAME.txt",
         "again",
         ""},
        {"a file where a later entry wants a folder",
         {{"a", "plain file"}, {"a/b.txt", "inside"}},
         zip::ExtrOverWrite,
         "a",
         "plain file",
         "a file of that name exists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<RawFile> files;
        for (int i = 0; i < 30; ++i)
            files.push_back({fillerName(i), textData(3000, i)});
        // The first clash goes in at index 10, and the second then lands at index 25 of 32
        // entries, with 14 fillers between them.
        files.insert(files.begin() + 10, c.clash[0]);
        files.insert(files.begin() + 25, c.clash[1]); // filler between, so both are in flight together
        writeStoredZip(archive(), files);
        fs::remove_all(out());
        zip::ZipMaster z;
        Recorder rec;
        z.setObserver(&rec);
        z.unattended = true;
        ASSERT_FALSE(z.setZipFileName(archive().string()));
        (void)extract(z, c.options);
        EXPECT_EQ(readFile(out() / c.file), c.content) << rec.allMessages();
        if (!c.message.empty())
            EXPECT_NE(rec.allMessages().find(c.message), std::string::npos) << rec.allMessages();
        else
            EXPECT_TRUE(rec.messages.empty()) << rec.allMessages();
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(readFile(out() / fillerName(i)), textData(3000, i));
    }
}

// 300 entries of 64 KiB noise, with rec.cancelAfterReports set to 60. The result must be
// Cancelled, every file present must be complete, and their count must equal successCount, with no
// temporaries left.
TEST_F(ZipParallelTest, CancelLeavesOnlyWholeFiles) {
    std::vector<RawFile> files;
    for (int i = 0; i < 300; ++i)
        files.push_back({fillerName(i), noiseData(64 * 1024, static_cast<unsigned>(i + 1))});
    writeStoredZip(archive(), files);
    zip::ZipMaster z;
    Recorder rec;
    rec.cancelAfterReports = 60;
    z.setObserver(&rec);
    z.unattended = true;
    ASSERT_FALSE(z.setZipFileName(archive().string()));
    zip::Error e = extract(z, zip::ExtrOverWrite);
    EXPECT_EQ(e.code, zip::ErrorCode::Cancelled) << e.message;
    EXPECT_LT(z.successCount(), 300);
    int whole = 0;
    for (const auto& f : files) {
        if (!fs::exists(out() / f.name)) continue;
        EXPECT_EQ(readFile(out() / f.name), f.data) << f.name;
        ++whole;
    }
    EXPECT_EQ(whole, z.successCount());
    EXPECT_FALSE(anyTemporaryLeft(out()));
}

// While outer's ReadEntry is inside its sink for the first piece, inner extracts its own entry to
// memory. Both results must match their sources, and the outer read must have come in more than
// one piece.
TEST_F(ZipParallelTest, AReadInsideAnotherReadsSinkLeavesItWhole) {
    // Deflated entries large enough to come out in several pieces.
    std::string outerText = textData(1500 * 1024, 3), innerText = textData(900 * 1024, 4);
    sandbox.writeFile("src-outer/outer.txt", outerText);
    sandbox.writeFile("src-inner/inner.txt", innerText);
    zip::ZipMaster outer, inner;
    for (auto [z, name] : {std::pair{&outer, "outer"}, std::pair{&inner, "inner"}}) {
        (void)z->setZipFileName((sandbox.work() / (std::string(name) + ".zip")).string());
        // *.* picks the single file in each source folder; the setZipFileName result is ignored
        // because the archive is new.
        z->fSpecArgs = {(sandbox.work() / ("src-" + std::string(name)) / "*.*").string()};
        zip::Error added = z->Add();
        ASSERT_FALSE(added) << added.message;
        ASSERT_EQ(z->count(), 1);
    }
    std::string got, nested;
    int pieces = 0;
    zip::Error e = outer.ReadEntry(0, [&](const char* data, std::size_t n) {
        got.append(data, n);
        // pieces++ == 0 holds only on the first call, so the nested extraction runs once, in the
        // middle of the outer read.
        if (pieces++ == 0) {
            zip::Error n2 = inner.ExtractEntryToMemory(0, nested);
            EXPECT_FALSE(n2) << n2.message;
        }
        // Returning true lets the outer read go on to its next piece.
        return true;
    });
    EXPECT_FALSE(e) << e.message;
    EXPECT_GT(pieces, 1);
    EXPECT_TRUE(got == outerText);
    EXPECT_TRUE(nested == innerText);
}

} // namespace
