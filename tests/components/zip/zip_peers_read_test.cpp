// Archives made by real peers (Info-ZIP zip, 7z, Python's zipfile) are listed,
// tested and extracted right.
#include "platform/paths.h"
#include "support/raw_zip.h"
#include "zip_support.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <set>

using namespace ziptest;
using orvtest::readFile;
using orvtest::runCommand;

namespace {

class PeerReadTest : public orvtest::SandboxTest {
protected:
    // Points src and made at peer_archives.sh's tree and the archive it made under
    // that label: made here where peers run, else made by the test run's native setup
    // (the Windows build under Wine). Skips when the peer is missing.
    void usePeerArchive(const std::string& label, const char* tool) {
        fs::path folder;
        // An empty reason from whyNoPeerTools() means the peer programs can run here, so the
        // archives are built fresh in the sandbox. Otherwise the prebuilt set under
        // ORV_BIN_DIR/peer-archives is used.
        if (orvtest::whyNoPeerTools().empty()) {
            ORV_REQUIRE_TOOL(tool);
            folder = sandbox.work() / "peers";
            const char* sources = std::getenv("ORV_SOURCE_DIR");
            ASSERT_TRUE(sources);
            std::string out;
            const fs::path script = fs::path(sources) / "tests/components/zip/peer_archives.sh";
            // The script gets the target folder and the label. Stderr is folded into out, so a
            // non-zero exit prints everything the script wrote.
            ASSERT_EQ(runCommand("bash " + quote(script.string()) + " " + quote(folder.string()) + " " +
                                     label + " 2>&1",
                                 &out),
                      0)
                << out;
            // A good run must be silent: any output, even a warning on stderr, fails the test.
            ASSERT_EQ(out, "");
        } else {
            const char* programs = std::getenv("ORV_BIN_DIR");
            ASSERT_TRUE(programs);
            folder = fs::path(programs) / "peer-archives";
        }
        src = folder / "src";
        made = folder / (label + ".zip");
        // The script can finish without writing this archive, so a missing file skips the test
        // instead of failing it. The ASSERTs and the skip above only return from this helper, so
        // callers must check for themselves.
        if (!fs::exists(made))
            GTEST_SKIP() << made << " was not made: " << tool << " is missing where peer_archives.sh ran";
    }

    // Opens, checks the listing, tests and extracts; compares every file with src.
    void checkArchive(const fs::path& archive, const std::string& password = "") {
        zip::ZipMaster z;
        Recorder rec;
        z.setObserver(&rec);
        // An empty password means the archive is expected to be unencrypted, so none is set.
        if (!password.empty()) z.setPassword(password);
        // setZipFileName returns an Error that is false on success.
        ASSERT_FALSE(z.setZipFileName(archive.string())) << archive;
        std::set<std::string> names;
        for (const auto& e : z.entries())
            names.insert(e.FileName);
        for (const char* expected : {"readme.txt", "docs/big.log", "docs/noise.bin", "docs/empty.txt",
                                     "docs/caf\xc3\xa9 \xe2\x82\xac.txt"})
            EXPECT_TRUE(names.count(expected)) << expected << " missing from " << archive;
        // Only docs/big.log is checked for size and encryption. Its size must be 700 * 1024 =
        // 716800 bytes, and Encrypted must be true exactly when the case supplied a password.
        for (const auto& e : z.entries()) {
            if (e.FileName == "docs/big.log") {
                EXPECT_EQ(e.UncompressedSize, 700u * 1024);
                EXPECT_EQ(e.Encrypted, !password.empty());
            }
        }

        zip::Error tested = z.Test();
        EXPECT_FALSE(tested) << tested.message;
        // Test must pass every listed entry, not only return no error.
        EXPECT_EQ(z.successCount(), z.count());

        // The folder is named after the archive's stem, for example made = infozip.zip gives
        // out-infozip.
        fs::path out = sandbox.work() / ("out-" + archive.stem().string());
        z.extrBaseDir = out.string();
        z.extrOptions = zip::ExtrDirNames | zip::ExtrForceDirs | zip::ExtrOverWrite;
        zip::Error extracted = z.Extract();
        ASSERT_FALSE(extracted) << extracted.message;
        for (const char* file : {"readme.txt", "docs/big.log", "docs/noise.bin", "docs/empty.txt",
                                 "docs/caf\xc3\xa9 \xe2\x82\xac.txt"})
            EXPECT_EQ(readFile(out / platform::pathFromUtf8(file)),
                      readFile(src / platform::pathFromUtf8(file)))
                << file << " of " << archive;
        // Two batches run on z here, Test and Extract, hence at least two EndOfBatch events.
        EXPECT_GT(rec.count(zip::ProgressType::ProgressUpdate), 3);
        EXPECT_GE(rec.count(zip::ProgressType::EndOfBatch), 2);
    }

    fs::path src, made;
};

// One parameter row: the label of the archive, the peer program needed to make it, and the
// password to read it with (empty for none).
struct PeerCase {
    const char* label; // as peer_archives.sh names the archive
    const char* tool;
    const char* password;
};

class PeerArchives : public PeerReadTest, public ::testing::WithParamInterface<PeerCase> {};

TEST_P(PeerArchives, ListTestExtract) {
    const PeerCase& c = GetParam();
    usePeerArchive(c.label, c.tool);
    // The helper's ASSERTs and GTEST_SKIP only leave usePeerArchive, so the test body has to stop
    // here itself.
    if (IsSkipped() || HasFatalFailure()) return;
    checkArchive(made, c.password);
}

// Each case is named by its label, giving names such as
// Peers/PeerArchives.ListTestExtract/sevenzip_aes. gtest needs such names to be letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(
    Peers, PeerArchives,
    ::testing::Values(PeerCase{"infozip", "zip", ""}, PeerCase{"infozip_stored", "zip", ""},
                      PeerCase{"infozip_encrypted", "zip", "s3cret"}, PeerCase{"infozip_stream", "zip", ""},
                      PeerCase{"sevenzip", "7z", ""}, PeerCase{"sevenzip_aes", "7z", "s3cret"},
                      PeerCase{"sevenzip_zipcrypto", "7z", "s3cret"}, PeerCase{"python", "python3", ""},
                      PeerCase{"python_zip64", "python3", ""}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(PeerReadTest, InfoZipSplitSetReadsAcrossParts) {
    usePeerArchive("split", "zip");
    if (IsSkipped() || HasFatalFailure()) return;
    // split.z01 beside split.zip shows that the peer really wrote a multi-part set.
    ASSERT_TRUE(fs::exists(made.parent_path() / "split.z01"));
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(made.string()));
    // More than two volumes means reading must also cross at least one middle part.
    EXPECT_GT(z.volumeCount(), 2);
    checkArchive(made);
}

TEST_F(PeerReadTest, StreamedEntryFromStdinHasDataDescriptor) {
    usePeerArchive("piped", "zip");
    if (IsSkipped() || HasFatalFailure()) return;
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(made.string()));
    ASSERT_EQ(z.count(), 1);
    // Bit 3 (0x8) of the general-purpose flag is the ZIP data-descriptor flag: the sizes and CRC
    // follow the data, because a streamed entry has none up front.
    EXPECT_TRUE(z.entries()[0].Flag & 0x8);
    std::string data;
    // The single entry is stored under the name "-", and its bytes must equal src/docs/big.log.
    ASSERT_FALSE(z.ExtractFileToMemory("-", data));
    EXPECT_EQ(data, readFile(src / "docs/big.log"));
}

TEST_F(PeerReadTest, ManyEntriesNeedZip64EndRecords) {
    // 70,000 tiny entries: past the classic 65,535 limit.
    fs::path archive = sandbox.work() / "many.zip";
    std::vector<orvtest::RawEntry> entries;
    // Entry i gets the name d(i % 50)/f(i).txt and i in decimal as data. For i = 69999, 69999 % 50
    // = 49, giving d49/f69999.txt with data "69999".
    for (int i = 0; i < 70000; ++i)
        entries.push_back(
            {"d" + std::to_string(i % 50) + "/f" + std::to_string(i) + ".txt", std::to_string(i)});
    orvtest::writeRawZip(archive, entries);
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    ASSERT_EQ(z.count(), 70000);
    // The last name written sitting at the last index shows that entries keep their written order
    // past the 65,535 mark.
    EXPECT_EQ(z.entries()[69999].FileName, "d49/f69999.txt");
    std::string data;
    ASSERT_FALSE(z.ExtractFileToMemory("d49/f69999.txt", data));
    EXPECT_EQ(data, "69999");
}

TEST_F(PeerReadTest, LegacyNamesDecodeAsCodePage437) {
    // A DOS-made entry named "caf\x82.txt" (é in code page 437), without the UTF-8 flag.
    fs::path archive = sandbox.work() / "dos.zip";
    orvtest::RawEntry dos{"caf\x82.txt", "x"};
    dos.madeBy = 20;
    dos.externalAttributes = 0;
    orvtest::writeRawZip(archive, {dos});
    zip::ZipMaster z;
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    ASSERT_EQ(z.count(), 1);
    // Without the UTF-8 flag the stored bytes must be converted, and the name must come back as
    // UTF-8.
    EXPECT_EQ(z.entries()[0].FileName, "caf\xc3\xa9.txt");
}

} // namespace
