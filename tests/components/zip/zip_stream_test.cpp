// Reading one entry in pieces: the bytes arrive whole and in order, never as one
// piece, and an entry that cannot be read says which archive and entry it is.
#include "support/raw_zip.h"
#include "zip_support.h"

#include <gtest/gtest.h>

using namespace ziptest;
using orvtest::readFile;

namespace {

class ZipStreamTest : public orvtest::SandboxTest {
protected:
    void SetUp() override {
        sandbox.writeFile("src/big.log", textData(900 * 1024, 3));    // deflated
        sandbox.writeFile("src/noise.bin", noiseData(300 * 1024, 9)); // stored
        archive = sandbox.work() / "ours.zip";
    }

    // Names are stored relative to the work folder, so entries read as src/big.log and
    // src/noise.bin. Extra options are added on top of directory names and recursion.
    zip::Error add(const std::string& mask, unsigned options = 0) {
        z.setObserver(&rec);
        z.setZipFileName(archive.string());
        z.rootDir = sandbox.work().string();
        z.addOptions = zip::AddDirNames | zip::AddRecurseDirs | options;
        z.fSpecArgs = {(sandbox.work() / "src" / mask).string()};
        return z.Add();
    }

    int indexOf(const std::string& name) const {
        for (int i = 0; i < z.count(); ++i)
            if (z.entries()[static_cast<std::size_t>(i)].FileName == name) return i;
        return -1;
    }

    struct Read {
        zip::Error error;
        std::string data;
        std::size_t pieces = 0, largest = 0;
    };
    // This collects every piece the callback receives, which always returns true. pieces counts
    // the calls and largest records the biggest single piece.
    Read read(int index) {
        Read r;
        r.error = z.ReadEntry(index, [&](const char* d, std::size_t n) {
            r.data.append(d, n);
            ++r.pieces;
            r.largest = std::max(r.largest, n);
            return true;
        });
        return r;
    }

    zip::ZipMaster z;
    Recorder rec;
    fs::path archive;
};

TEST_F(ZipStreamTest, EntriesArriveWholeInPieces) {
    ASSERT_FALSE(add("*.*"));
    for (const char* name : {"src/big.log", "src/noise.bin"}) {
        Read r = read(indexOf(name));
        ASSERT_FALSE(r.error) << r.error.message;
        EXPECT_EQ(r.data, readFile(sandbox.work() / name)) << name;
        // More than one piece, none of them the full size, shows that neither entry came in one
        // call.
        EXPECT_GT(r.pieces, 1u) << name;
        EXPECT_LT(r.largest, r.data.size()) << name;
    }
}

// Laid out as Python's zipfile writes it: a folder entry, a deflated and a stored one.
TEST_F(ZipStreamTest, ArchiveInPythonsFormReads) {
    std::string hello;
    // hello is 40000 × 6 = 240000 bytes. bytes cycles through 0 to 255 a thousand times, 256000
    // bytes in all.
    for (int i = 0; i < 40000; ++i)
        hello += "hello ";
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        for (int c = 0; c < 256; ++c)
            bytes.push_back(static_cast<char>(c));
    orvtest::RawEntry folder = orvtest::rawUnixEntry("d/", "", 040775);
    // 0x10 is the MS-DOS directory attribute, set beside the Unix folder mode 040775.
    folder.externalAttributes |= 0x10;
    orvtest::RawEntry deflated{"d/a.txt", hello, true};
    deflated.externalAttributes = 0;
    orvtest::writeRawZip(archive, {folder, deflated, orvtest::rawUnixEntry("d/b.bin", bytes, 0100600)});
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    EXPECT_EQ(read(indexOf("d/a.txt")).data, hello);
    EXPECT_EQ(read(indexOf("d/b.bin")).data, bytes);
    // A folder entry has no data, and reading it is refused as InvalidArgument.
    EXPECT_EQ(read(indexOf("d/")).error.code, zip::ErrorCode::InvalidArgument);
}

TEST_F(ZipStreamTest, DamagedEntryNamesArchiveAndEntry) {
    ASSERT_FALSE(add("noise.bin"));
    std::string bytes = readFile(archive);
    std::string noise = readFile(sandbox.work() / "src/noise.bin");
    // noise.bin is stored, so its raw bytes appear unchanged in the archive. The 64-byte run from
    // offset 1000 locates them, and the byte ten further in is flipped.
    std::size_t at = bytes.find(noise.substr(1000, 64));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 10] = static_cast<char>(bytes[at + 10] ^ 0x55);
    sandbox.writeFile("ours.zip", bytes);
    ASSERT_FALSE(z.setZipFileName(archive.string()));
    Read r = read(indexOf("src/noise.bin"));
    // The message must carry both the archive path and the entry name.
    EXPECT_EQ(r.error.code, zip::ErrorCode::BadData);
    EXPECT_NE(r.error.message.find(archive.string()), std::string::npos) << r.error.message;
    EXPECT_NE(r.error.message.find("src/noise.bin"), std::string::npos) << r.error.message;
}

TEST_F(ZipStreamTest, EncryptedEntryIsRefusedWithoutAsking) {
    // The recorder answers password questions with "pw" during the add. The count is taken
    // afterwards, so ReadEntry must refuse with NeedPassword without asking again.
    rec.passwords = {"pw"};
    ASSERT_FALSE(add("big.log", zip::AddEncrypt));
    const int questions = rec.passwordQuestions;
    Read r = read(indexOf("src/big.log"));
    EXPECT_EQ(r.error.code, zip::ErrorCode::NeedPassword);
    EXPECT_NE(r.error.message.find("encrypted"), std::string::npos) << r.error.message;
    EXPECT_EQ(r.data, "");
    EXPECT_EQ(rec.passwordQuestions, questions);
}

} // namespace
