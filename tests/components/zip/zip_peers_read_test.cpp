// Archives made by real peers (Info-ZIP zip, 7z, Python's zipfile) are listed,
// tested and extracted right.
#include "zip_support.h"

#include <gtest/gtest.h>
#include <set>

using namespace ziptest;
using orvtest::readFile;
using orvtest::runCommand;

namespace {

class PeerReadTest : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        src = sandbox.work() / "src";
        sandbox.writeFile("src/readme.txt", textData(5000));
        sandbox.writeFile("src/docs/big.log", textData(700 * 1024, 2)); // several progress steps
        sandbox.writeFile("src/docs/noise.bin", noiseData(150 * 1024));
        sandbox.writeFile("src/docs/empty.txt", "");
        sandbox.writeFile("src/docs/caf\xc3\xa9 \xe2\x82\xac.txt", "unicode name");
        fs::create_directories(src / "emptydir");
    }

    // Opens, checks the listing, tests and extracts; compares every file with src.
    void checkArchive(const fs::path& archive, const std::string& password = "") {
        zip::ZipMaster z;
        Recorder rec;
        z.setObserver(&rec);
        if (!password.empty()) z.setPassword(password);
        ASSERT_FALSE(z.setZipFileName(archive.string())) << archive;
        std::set<std::string> names;
        for (const auto& e : z.entries())
            names.insert(e.FileName);
        for (const char* expected : {"readme.txt", "docs/big.log", "docs/noise.bin", "docs/empty.txt",
                                     "docs/caf\xc3\xa9 \xe2\x82\xac.txt"})
            EXPECT_TRUE(names.count(expected)) << expected << " missing from " << archive;
        for (const auto& e : z.entries()) {
            if (e.FileName == "docs/big.log") {
                EXPECT_EQ(e.UncompressedSize, 700u * 1024);
                EXPECT_EQ(e.Encrypted, !password.empty());
            }
        }

        zip::Error tested = z.Test();
        EXPECT_FALSE(tested) << tested.message;
        EXPECT_EQ(z.successCount(), z.count());

        fs::path out = sandbox.work() / ("out-" + archive.stem().string());
        z.extrBaseDir = out.string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs | zip::ExtrOverWrite;
        zip::Error extracted = z.Extract();
        ASSERT_FALSE(extracted) << extracted.message;
        for (const char* file : {"readme.txt", "docs/big.log", "docs/noise.bin", "docs/empty.txt",
                                 "docs/caf\xc3\xa9 \xe2\x82\xac.txt"})
            EXPECT_EQ(readFile(out / file), readFile(src / file)) << file << " of " << archive;
        EXPECT_GT(rec.count(zip::ProgressType::ProgressUpdate), 3);
        EXPECT_GE(rec.count(zip::ProgressType::EndOfBatch), 2);
    }

    fs::path src;
};

struct PeerCase {
    const char* label;
    const char* tool;
    const char* command; // run inside src; ARCHIVE is the archive's path
    const char* password;
};

class PeerArchives : public PeerReadTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerArchives, ListTestExtract) {
    const PeerCase& c = GetParam();
    ORV_REQUIRE_TOOL(c.tool);
    fs::path archive = sandbox.work() / (std::string(c.label) + ".zip");
    std::string command = c.command;
    command.replace(command.find("ARCHIVE"), 7, quote(archive.string()));
    ASSERT_EQ(runCommand("cd " + quote(src.string()) + " && " + command + " >/dev/null 2>&1"), 0) << command;
    checkArchive(archive, c.password);
}

const char* kPythonZip = "python3 -c \"import zipfile,os,sys\n"
                         "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED) as z:\n"
                         "  for d,_,fs in os.walk('.'):\n"
                         "    for f in fs: z.write(os.path.join(d,f), os.path.relpath(os.path.join(d,f)))\n"
                         "\" ARCHIVE";
const char* kPythonZip64 =
    "python3 -c \"import zipfile,os,sys\n"
    "with zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_STORED) as z:\n"
    "  for d,_,fs in os.walk('.'):\n"
    "    for f in fs:\n"
    "      p=os.path.join(d,f)\n"
    "      with open(p,'rb') as i, z.open(os.path.relpath(p),'w',force_zip64=True) as o: "
    "o.write(i.read())\n"
    "\" ARCHIVE";

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerArchives,
    ::testing::Values(PeerCase{"infozip", "zip", "zip -r -q ARCHIVE .", ""},
                      PeerCase{"infozip_stored", "zip", "zip -r -q -0 ARCHIVE .", ""},
                      PeerCase{"infozip_encrypted", "zip", "zip -r -q -P s3cret ARCHIVE .", "s3cret"},
                      PeerCase{"infozip_stream", "zip", "zip -r -q -fd ARCHIVE .", ""},
                      PeerCase{"sevenzip", "7z", "7z a -tzip ARCHIVE .", ""},
                      PeerCase{"sevenzip_aes", "7z", "7z a -tzip -mem=AES256 -ps3cret ARCHIVE .", "s3cret"},
                      PeerCase{"sevenzip_zipcrypto", "7z", "7z a -tzip -mem=ZipCrypto -ps3cret ARCHIVE .",
                               "s3cret"},
                      PeerCase{"python", "python3", kPythonZip, ""},
                      PeerCase{"python_zip64", "python3", kPythonZip64, ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PeerReadTest, InfoZipSplitSetReadsAcrossParts) {
    ORV_REQUIRE_TOOL("zip");
    fs::path archive = sandbox.work() / "split.zip";
    ASSERT_EQ(
        runCommand("cd " + quote(src.string()) + " && zip -r -q -s 64k " + quote(archive.string()) + " ."),
        0);
    ASSERT_TRUE(fs::exists(sandbox.work() / "split.z01"));
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    EXPECT_GT(z.volumeCount(), 2);
    checkArchive(archive);
}

TEST_F(PeerReadTest, StreamedEntryFromStdinHasDataDescriptor) {
    ORV_REQUIRE_TOOL("zip");
    fs::path archive = sandbox.work() / "piped.zip";
    ASSERT_EQ(runCommand("cd " + quote(src.string()) + " && cat docs/big.log | zip -q - - | cat > " +
                         quote(archive.string())),
              0);
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    ASSERT_EQ(z.count(), 1);
    EXPECT_TRUE(z.entries()[0].Flag & 0x8);
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("-", data));
    EXPECT_EQ(data, readFile(src / "docs/big.log"));
}

TEST_F(PeerReadTest, ManyEntriesNeedZip64EndRecords) {
    ORV_REQUIRE_TOOL("python3");
    // 70,000 tiny entries: past the classic 65,535 limit.
    fs::path archive = sandbox.work() / "many.zip";
    ASSERT_EQ(python("import zipfile,sys\n"
                     "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
                     "  for i in range(70000): z.writestr('d%d/f%d.txt' % (i % 50, i), str(i))\n",
                     archive),
              0);
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    ASSERT_EQ(z.count(), 70000);
    EXPECT_EQ(z.entries()[69999].FileName, "d49/f69999.txt");
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("d49/f69999.txt", data));
    EXPECT_EQ(data, "69999");
}

TEST_F(PeerReadTest, LegacyNamesDecodeAsCodePage437) {
    ORV_REQUIRE_TOOL("python3");
    // A DOS-made entry named "caf\x82.txt" (é in code page 437), without the UTF-8 flag.
    fs::path archive = sandbox.work() / "dos.zip";
    ASSERT_EQ(python("import zipfile,sys\n"
                     "zi=zipfile.ZipInfo('cafQ.txt'); zi.create_system=0\n"
                     "with zipfile.ZipFile(sys.argv[1],'w') as z: z.writestr(zi,'x')\n"
                     "b=open(sys.argv[1],'rb').read().replace(b'cafQ',b'caf\\x82')\n"
                     "open(sys.argv[1],'wb').write(b)\n",
                     archive),
              0);
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    ASSERT_EQ(z.count(), 1);
    EXPECT_EQ(z.entries()[0].FileName, "caf\xc3\xa9.txt");
}

} // namespace
