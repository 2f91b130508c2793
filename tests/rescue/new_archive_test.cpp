// Writing rescue and zip archives: names that are no UTF-8 keep their bytes and
// the archive stays readable by other tools; adding to an existing archive keeps
// what it held.
#include "components/zip/zip_master.h"
#include "rescue/new_archive.h"
#include "support/raw_zip.h"
#include "support/sandbox.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace rescue;

namespace {

class NewArchiveTest : public orvtest::SandboxTest {
protected:
    // Python's reading of the archive: per entry "flag name-bytes-as-hex", or the error.
    std::string pythonListing(const std::string& archive) {
        std::string script = sandbox
                                 .writeFile("list.py", R"(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    bad = z.testzip()
    for i in z.infolist():
        raw = i.filename.encode('utf-8' if i.flag_bits & 0x800 else 'cp437')
        print(i.flag_bits & 0x800, raw.hex())
    print('damaged' if bad else 'ok')
)")
                                 .string();
        std::string out;
        orvtest::runCommand("python3 '" + script + "' '" + archive + "' 2>&1", &out);
        return out;
    }
    static std::string hex(const std::string& bytes) {
        static const char* digits = "0123456789abcdef";
        std::string out;
        for (unsigned char c : bytes)
            out += digits[c >> 4], out += digits[c & 15];
        return out;
    }
};

// A name in another encoding is stored as its bytes without the UTF-8 flag (with
// it, Python refused the archive), and the file counts as held; a UTF-8 name keeps the flag.
TEST_F(NewArchiveTest, NamesThatAreNoUtf8AreStoredAsTheirBytes) {
    ORV_REQUIRE_TOOL("python3");
    struct Case {
        std::string name;
        int flag;
    } cases[] = {{"caf\xe9.txt", 0}, {"\xff\xfe odd \x01", 0}, {"caf\xc3\xa9.txt", 0x800}, {"plain.txt", 0}};
    std::vector<std::string> files;
    for (const auto& c : cases)
        files.push_back(sandbox.writeFile("d/" + c.name, "data of " + c.name).string());
    auto written = writeNewArchive(files, (sandbox.work() / "out.zip").string(), TargetMode::NewOnly);
    ASSERT_TRUE(written.ok) << written.failure.message;
    for (const auto& f : written.files)
        EXPECT_TRUE(f.held) << f.path << ": " << f.reason;
    std::string expected;
    for (std::size_t i = 0; i < files.size(); ++i)
        expected += std::to_string(cases[i].flag) + " " + hex(storedNameOf(files[i])) + "\n";
    EXPECT_EQ(pythonListing(written.archivePath), expected + "ok\n");
}

// Update adds to a copy of an archive another program made: its entries stay, and
// an archive that cannot be read is left exactly as it was.
TEST_F(NewArchiveTest, UpdateKeepsTheArchivesEntries) {
    std::string archive = (sandbox.work() / "theirs.zip").string();
    orvtest::writeRawZip(archive, {{"notes/old.txt", "old"}});
    auto mine = sandbox.writeFile("mine.txt", "mine").string();
    auto written = writeNewArchive({mine}, archive, TargetMode::Update);
    ASSERT_TRUE(written.ok) << written.failure.message;
    EXPECT_EQ(written.archivePath, archive);
    EXPECT_TRUE(written.files[0].held) << written.files[0].reason;
    zip::ZipMaster zip;
    ASSERT_FALSE(zip.setZipFileName(archive));
    ASSERT_EQ(zip.count(), 2);
    std::string text;
    EXPECT_FALSE(zip.ExtractFileToMemory("notes/old.txt", text));
    EXPECT_EQ(text, "old");
    EXPECT_EQ(zip.entries()[1].FileName, storedNameOf(mine));

    auto notZip = sandbox.writeFile("notes.zip", "my notes").string();
    written = writeNewArchive({mine}, notZip, TargetMode::Update);
    EXPECT_FALSE(written.ok);
    EXPECT_EQ(orvtest::readFile(notZip), "my notes");
    for (const auto& e : fs::directory_iterator(sandbox.work()))
        EXPECT_EQ(e.path().filename().string().find(".orv-archive-"), std::string::npos) << e.path();
}

} // namespace
