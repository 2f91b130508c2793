// Hostile and damaged archives: nothing lands outside the target folder, damage
// gives a clear error naming the entry, declared sizes are enforced.
#include "components/crc/crc32.h"
#include "support/raw_zip.h"
#include "zip_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace ziptest;
using orvtest::readFile;

namespace {

class ZipSafetyTest : public orvtest::SandboxTest {
protected:
    // Every test extracts into target, which is made up front. The recorder is attached here, so
    // every run on z reports into rec.
    void SetUp() override {
        target = sandbox.work() / "target";
        fs::create_directories(target);
        z.setObserver(&rec);
    }
    // This uses EXPECT rather than ASSERT because the helper returns a value, so Extract still
    // runs after a failed open. It extracts with directory names and overwrite, but without
    // ExtrForceDirs.
    zip::Error extractAll(const fs::path& archive) {
        EXPECT_FALSE(z.setZipFileName(archive.string()));
        z.extrBaseDir = target.string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrOverWrite;
        return z.Extract();
    }
    // The paths come back relative to root in native form, so a file directly in root appears as
    // its bare name, for example evil.zip.
    std::set<std::string> everythingBelow(const fs::path& root) {
        std::set<std::string> out;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it)
            out.insert(fs::relative(it->path(), root).string());
        return out;
    }
    fs::path target;
    zip::ZipMaster z;
    Recorder rec;
};

TEST_F(ZipSafetyTest, EntriesLeavingTheTargetAreRefusedByName) {
    fs::path archive = sandbox.work() / "evil.zip";
    // Names that climb out, absolute names, drive letters, and links pointing out;
    // one harmless file and one link that stays inside must still arrive.
    auto plain = [](const char* name, const char* data) {
        orvtest::RawEntry e{name, data};
        e.externalAttributes = 0;
        return e;
    };
    // 0120777 is the Unix symlink file type with all permission bits set. The second argument,
    // stored as the entry's data, is where the link points.
    auto link = [](const char* name, const char* to) { return orvtest::rawUnixEntry(name, to, 0120777); };
    std::vector<orvtest::RawEntry> entries{plain("ok/fine.txt", "fine")};
    for (const char* n : {"../climb.txt", "ok/../../climb2.txt", "/abs.txt", "C:/drive.txt", "..\\back.txt"})
        entries.push_back(plain(n, "bad"));
    for (auto e : {link("ok/out", "../../outside"), link("ok/abs", "/etc"), link("ok/in", "fine.txt"),
                   link("sub/escape", "../.."), plain("sub/escape/x.txt", "through the link")})
        entries.push_back(e);
    orvtest::writeRawZip(archive, entries);
    // sub exists before extraction, so sub/escape can become a link. sub/escape/x.txt would then
    // pass through it, because "../.." from target/sub is sandbox.work().
    fs::create_directories(target / "sub");
    zip::Error e = extractAll(archive);
    // The result is PartlyFailed rather than a plain failure, because ok/fine.txt and the inward
    // link ok/in still extract.
    EXPECT_EQ(e.code, zip::ErrorCode::PartlyFailed) << e.message;
    std::string messages = rec.allMessages();
    // Each refusal must quote the entry's name. "..\\back.txt" is expected as "../back.txt", so
    // the message shows backslashes turned into forward slashes.
    for (const char* refused : {"../climb.txt", "ok/../../climb2.txt", "/abs.txt", "C:/drive.txt",
                                "../back.txt", "ok/out", "ok/abs", "sub/escape"})
        EXPECT_NE(messages.find(std::string("\"") + refused + "\""), std::string::npos) << refused << "\n"
                                                                                        << messages;
    EXPECT_EQ(readFile(target / "ok/fine.txt"), "fine");
    EXPECT_EQ(fs::read_symlink(target / "ok/in"), "fine.txt");
    // Nothing appeared beside the target folder.
    std::set<std::string> around = everythingBelow(sandbox.work());
    // rfind(prefix, 0) == 0 is a starts-with test: only the archive and paths under target may
    // exist in the sandbox.
    for (const auto& path : around)
        EXPECT_TRUE(path == "evil.zip" || path.rfind("target", 0) == 0) << path;
    // This checks the real filesystem root, where the absolute name /abs.txt would have landed.
    EXPECT_NE(readFile("/abs.txt"), "bad");
}

TEST_F(ZipSafetyTest, ExistingLinkInTargetIsNotFollowedOut) {
    fs::path outside = sandbox.work() / "outside";
    fs::create_directories(outside);
    // target/docs is a link to a folder outside target, so writing docs/a.txt would follow it out.
    orvtest::makeSymlink(outside, target / "docs");
    fs::path archive = sandbox.work() / "plain.zip";
    orvtest::writeRawZip(archive, {{"docs/a.txt", "a"}});
    zip::Error e = extractAll(archive);
    EXPECT_EQ(e.code, zip::ErrorCode::UnsafeName) << e.message;
    // The refusal must name the entry, and nothing may reach the outside folder.
    EXPECT_NE(e.message.find("docs/a.txt"), std::string::npos);
    EXPECT_FALSE(fs::exists(outside / "a.txt"));
}

// A small archive of two deflated entries, made by us, for the damage cases.
class DamageTest : public ZipSafetyTest {
protected:
    // This builds good.zip from a 100 KiB a.txt and a 3000-byte b.txt, and keeps its bytes in good
    // so that every case starts from an intact copy. The mask is cleared afterwards, so later
    // Extract calls on z are not limited to it.
    void SetUp() override {
        ZipSafetyTest::SetUp();
        sandbox.writeFile("in/a.txt", textData(100 * 1024));
        sandbox.writeFile("in/b.txt", textData(3000, 5));
        archive = sandbox.work() / "good.zip";
        z.setZipFileName(archive.string());
        z.fSpecArgs = {(sandbox.work() / "in/*.*").string()};
        ASSERT_FALSE(z.Add());
        good = readFile(archive);
        z.fSpecArgs.clear();
    }
    // This replaces the archive with exactly these bytes. "wb" truncates first, so a shorter
    // string leaves a shorter file.
    void write(const std::string& bytes) {
        std::FILE* f = std::fopen(archive.string().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    fs::path archive;
    std::string good;
};

TEST_F(DamageTest, EveryTruncationFailsCleanly) {
    // No prefix of a good archive may crash or hang; each either opens or says why not.
    for (std::size_t cut = 0; cut < good.size(); cut += 97) {
        write(good.substr(0, cut));
        zip::ZipMaster reader;
        zip::Error e = reader.setZipFileName(archive.string());
        if (!e) e = reader.Test();
        EXPECT_TRUE(e) << "cut at " << cut;
        EXPECT_FALSE(e.message.empty());
    }
}

TEST_F(DamageTest, CorruptDataAndLyingSizesAreCaught) {
    // The central directory's uncompressed-size field of a.txt sits 24 bytes into its record.
    std::size_t central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        const char* label;
        std::function<void(std::string&)> damage;
        zip::ErrorCode expected;
        const char* words;
    };
    std::vector<Case> cases = {
        {"flipped data byte", [](std::string& b) { b[200] = static_cast<char>(b[200] ^ 0x55); },
         zip::ErrorCode::Damaged, "a.txt"},
        {"declared size too small (bomb)",
         [&](std::string& b) {
             // This sets the little-endian size to 0x10 = 16 bytes while a.txt really holds
             // 102400, so the reader must stop on inflated data beyond the declared size.
             b[central + 24] = 0x10;
             b[central + 25] = b[central + 26] = b[central + 27] = 0;
         },
         zip::ErrorCode::Damaged, "more data than its declared size"},
        {"declared size too large", [&](std::string& b) { b[central + 27] = 0x10; }, zip::ErrorCode::Damaged,
         "declares"},
        {"crc changed", [&](std::string& b) { b[central + 16] = static_cast<char>(b[central + 16] ^ 1); },
         zip::ErrorCode::BadData, "CRC"},
        {"local header gone", [](std::string& b) { b[0] = 'X'; }, zip::ErrorCode::Damaged, "local header"},
        {"unknown method",
         [&](std::string& b) {
             // Offset 10 of the central record and offset 8 of the local header both hold the
             // compression method. Both are changed so that the two headers agree and only the
             // method stops the read.
             b[central + 10] = 14; // LZMA
             b[8] = 14;
         },
         zip::ErrorCode::Unsupported, "LZMA"},
    };
    for (const auto& c : cases) {
        // Each case damages its own copy of good, so damage never accumulates across cases.
        std::string bytes = good;
        c.damage(bytes);
        write(bytes);
        zip::ZipMaster reader;
        // The directory must still open, so the damage shows only when a.txt is read.
        ASSERT_FALSE(reader.setZipFileName(archive.string())) << c.label;
        std::string data;
        zip::Error e = reader.ExtractFileToMemory("a.txt", data);
        if (std::string(c.label) == "flipped data byte" && e.code == zip::ErrorCode::BadData)
            e.code = zip::ErrorCode::Damaged; // a flipped bit may break the stream or only the CRC
        EXPECT_EQ(e.code, c.expected) << c.label << ": " << e.message;
        EXPECT_NE(e.message.find(c.words), std::string::npos) << c.label << ": " << e.message;
        // A failed read must hand back no partial data.
        EXPECT_TRUE(data.empty()) << c.label;
    }
}

TEST_F(DamageTest, NotAZipAndMissingFileSayWhy) {
    // Plain text has no end record, so opening reports NotAZip and lists nothing.
    write("just some text, no archive at all");
    zip::ZipMaster reader;
    EXPECT_EQ(reader.setZipFileName(archive.string()).code, zip::ErrorCode::NotAZip);
    EXPECT_EQ(reader.count(), 0);
    EXPECT_EQ(reader.setZipFileName((sandbox.work() / "none.zip").string()).code, zip::ErrorCode::NotFound);
    // A damaged archive is never overwritten by an add.
    write("PK\x05\x06 broken");
    EXPECT_TRUE(reader.setZipFileName(archive.string()));
    reader.fSpecArgs = {(sandbox.work() / "in/a.txt").string()};
    EXPECT_TRUE(reader.Add());
    EXPECT_EQ(readFile(archive), "PK\x05\x06 broken");
}

TEST_F(DamageTest, ExtractOptionsDecideAboutExistingFiles) {
    // After this first extract, a.txt and b.txt both sit directly in target.
    z.setZipFileName(archive.string());
    z.extrBaseDir = target.string();
    // Without directory names every file lands in the base folder.
    z.extrOptions = 0;
    ASSERT_FALSE(z.Extract());
    EXPECT_TRUE(fs::exists(target / "a.txt"));

    auto setAge = [&](int hours) {
        // This sets the file's time relative to now: +48 puts it two days ahead, newer than the
        // entry, and -48 makes it older.
        fs::last_write_time(target / "a.txt", fs::file_time_type::clock::now() + std::chrono::hours(hours));
    };
    sandbox.writeFile("target/a.txt", "mine");
    struct Case {
        unsigned options;
        int fileAgeHours; // + is newer than the entry
        bool replaced;
    };
    // Update keeps the newer local file (+48) and replaces the older one (-48). OverWrite replaces
    // the file even when it is newer. Freshen replaces an older existing file.
    for (const Case& c : {Case{zip::ExtrUpdate, +48, false}, Case{zip::ExtrUpdate, -48, true},
                          Case{zip::ExtrOverWrite, +48, true}, Case{zip::ExtrFreshen, -48, true}}) {
        sandbox.writeFile("target/a.txt", "mine");
        setAge(c.fileAgeHours);
        z.extrOptions = c.options;
        ASSERT_FALSE(z.Extract());
        EXPECT_EQ(readFile(target / "a.txt") != "mine", c.replaced) << c.options << " " << c.fileAgeHours;
    }
    // Attended and asked: the observer's answer wins.
    struct No : Recorder {
        int asked = 0;
        bool extractOverwrite(const std::string&, bool, bool) override {
            ++asked;
            return false;
        }
    } no;
    // The observer is asked about each overwrite. a.txt and b.txt both exist in target, hence two
    // questions, and the refusals keep "mine".
    z.setObserver(&no);
    sandbox.writeFile("target/a.txt", "mine");
    z.extrOptions = zip::ExtrOverWrite;
    ASSERT_FALSE(z.Extract());
    EXPECT_EQ(readFile(target / "a.txt"), "mine");
    EXPECT_EQ(no.asked, 2);
    // unattended skips the question, so ExtrOverWrite alone decides and a.txt is replaced.
    z.unattended = true;
    ASSERT_FALSE(z.Extract());
    EXPECT_NE(readFile(target / "a.txt"), "mine");
}

TEST_F(DamageTest, TestCountsFolderEntriesAsPassed) {
    sandbox.writeFile("tree/x/1.txt", "1");
    sandbox.writeFile("tree/x/2.txt", "2");
    sandbox.writeFile("tree/x/3.txt", "3");
    fs::path tree = sandbox.work() / "tree.zip";
    z.setZipFileName(tree.string());
    // With rootDir set to the tree folder, the add yields four entries, one of them the folder x.
    z.rootDir = (sandbox.work() / "tree").string();
    z.addOptions = zip::AddDirNames | zip::AddRecurseDirs;
    z.fSpecArgs = {(sandbox.work() / "tree/*.*").string()};
    ASSERT_FALSE(z.Add());
    ASSERT_EQ(z.count(), 4);
    EXPECT_EQ(z.dirOnlyCount(), 1);
    // "*.*" as a mask must cover the folder entry too, because all four entries have to pass.
    z.fSpecArgs = {"*.*"};
    z.fSpecMode = zip::ZipMaster::SpecMode::Masks;
    ASSERT_FALSE(z.Test());
    EXPECT_EQ(z.successCount(), 4);
}

TEST(Crc32, KnownValuesAndFiles) {
    // 0xCBF43926 is the standard CRC-32 check value for "123456789", and an empty input gives 0.
    EXPECT_EQ(crc::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(crc::crc32(""), 0u);
    crc::Crc32 pieces;
    pieces.update("1234");
    // Feeding the same bytes in two updates must give the same value as one call.
    pieces.update("56789");
    EXPECT_EQ(pieces.value(), 0xCBF43926u);
    orvtest::Sandbox box;
    auto file = box.writeFile("c.bin", noiseData(600 * 1024));
    auto whole = crc::crc32OfFile(file);
    ASSERT_TRUE(whole) << whole.failure().message;
    // The CRC of the 600 KiB file must equal the CRC of its bytes read into memory.
    EXPECT_EQ(*whole, crc::crc32(readFile(file)));
    // A folder gives a failure whose message contains the folder's path.
    auto folder = crc::crc32OfFile(box.work()); // a folder is refused, by name
    ASSERT_FALSE(folder);
    EXPECT_NE(folder.failure().message.find(box.work().string()), std::string::npos)
        << folder.failure().message;
}

} // namespace
