// Shredding one file: what each pass leaves on the disk, what goes (contents,
// length, name), what is refused and left untouched, and what a failed or
// stopped overwrite leaves behind.
#include "shredder/shredder.h"
#include "support/isolation.h"
#include "support/leases.h"
#include "support/sandbox.h"
#include "support/write_limit.h"

#include <cstdio>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using shredder::FileCheck;
using shredder::Outcome;

// Collects only the direct entries of the folder, by file name, and sorts them so that comparing
// with an expected list does not depend on the order the directory is read in.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Records which byte the whole file holds after each block, as another reader sees it.
struct ContentWatcher : shredder::ShredObserver {
    // The file that is read back in full after every block.
    fs::path path;
    std::vector<int> seen; // the single byte value the file holds, or -1 when mixed
    // The last value of the second argument of written(), the byte count for the whole run; with
    // default options it is four passes times the file size.
    std::uint64_t total = 0;
    // With -1 the watcher never asks to stop; with 1 cancelled() turns true as soon as the first
    // block is reported.
    int cancelAfter = -1; // blocks written before asking to stop
    int blocks = 0;

    bool cancelled() override { return cancelAfter >= 0 && blocks >= cancelAfter; }
    // Counts every block and keeps the run's total; when a stop is set it does not read the file,
    // so seen stays empty.
    void written(std::uint64_t, std::uint64_t all) override {
        ++blocks;
        total = all;
        if (cancelAfter >= 0) return;
        const std::string data = orvtest::readFile(path);
        // An empty read counts as mixed, so data[0] is only looked at when there is at least one
        // byte.
        const bool same = !data.empty() && data.find_first_not_of(data[0]) == std::string::npos;
        seen.push_back(same ? static_cast<unsigned char>(data[0]) : -1);
    }
};

// The sandbox fixture gives each test its own work folder; writeFile creates missing folders on
// the way and returns the file's path.
class ShredderTest : public orvtest::SandboxTest {};

TEST_F(ShredderTest, EachPassOverwritesTheWholeFileThenItsNameAndLengthGo) {
    struct Case {
        int rounds;
        std::vector<int> passes;
    };
    // Each case pairs a round count with the byte every pass must leave across the whole file: one
    // round gives two passes, two rounds four.
    const Case cases[] = {{1, {0x3E, 0xC1}}, {2, {0x3E, 0xC1, 0x3E, 0xC1}}};
    for (const auto& c : cases) {
        // Both files are written again in every case, because the previous case removed the secret
        // file.
        const auto file = sandbox.writeFile("dir/secret.txt", std::string(10000, 'S'));
        sandbox.writeFile("dir/neighbour.txt", "stays");
        ContentWatcher watcher;
        watcher.path = file;
        // The options are the rounds, the identity from an earlier checkFile and the consent to
        // shred a file that has other names.
        const auto result = shredder::overwriteAndDeleteFile(file.string(), {c.rounds, {}, false}, &watcher);
        EXPECT_EQ(result.outcome, Outcome::Shredded) << result.message;
        // With a 10000-byte file each pass is reported as one block, so seen holds exactly one
        // byte value per pass.
        EXPECT_EQ(watcher.seen, c.passes);
        // Every pass writes the whole file once: 10000 × 2 = 20000 bytes for one round, 40000 for
        // two.
        EXPECT_EQ(result.bytesWritten, 10000u * c.passes.size());
        // No renamed leftover: only the neighbour is there.
        EXPECT_EQ(entriesOf(sandbox.work() / "dir"), std::vector<std::string>{"neighbour.txt"});
        // The neighbour's contents are unchanged, not just its name.
        EXPECT_EQ(orvtest::readFile(sandbox.work() / "dir/neighbour.txt"), "stays");
    }
}

TEST_F(ShredderTest, AnEmptyFileIsRemovedWithoutAPass) {
    const auto file = sandbox.writeFile("empty.txt", "");
    ContentWatcher watcher;
    watcher.path = file;
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Shredded);
    // No block is reported at all, so the file is removed without any write.
    EXPECT_EQ(watcher.blocks, 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ShredderTest, WhatIsNotAPlainFileIsRefusedAndLeftAsItWas) {
    const auto target = sandbox.writeFile("target.txt", "precious");
    fs::create_symlink(target, sandbox.work() / "link");
    fs::create_symlink(sandbox.work() / "nowhere", sandbox.work() / "dangling");
    // Creates a named pipe with owner read and write; mkfifo returns 0 on success.
    ASSERT_EQ(::mkfifo((sandbox.work() / "pipe").c_str(), 0600), 0);
    fs::create_directory(sandbox.work() / "folder");
    struct Case {
        const char* name;
        const char* says;
    };
    // Each entry names a path and the words its refusal must contain; the dangling link is refused
    // as a link, not reported as missing.
    const Case cases[] = {{"link", "symbolic link"},
                          {"dangling", "symbolic link"},
                          {"pipe", "named pipe"},
                          {"folder", "folder"}};
    for (const auto& c : cases) {
        const std::string path = (sandbox.work() / c.name).string();
        // The check alone and the full overwrite must refuse with the same wording, so a caller
        // can show either.
        const auto check = shredder::checkFile(path);
        EXPECT_EQ(check.verdict, FileCheck::Verdict::Refused) << c.name;
        EXPECT_NE(check.reason.find(c.says), std::string::npos) << check.reason;
        const auto result = shredder::overwriteAndDeleteFile(path, {});
        EXPECT_EQ(result.outcome, Outcome::Refused) << c.name;
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        // symlink_status does not follow the link, so a dangling link still counts as present;
        // fs::exists(path) would follow it and fail.
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << c.name;
    }
    // The link's target must keep its contents, as the link was never followed for writing.
    EXPECT_EQ(orvtest::readFile(target), "precious");
    EXPECT_TRUE(fs::is_symlink(sandbox.work() / "link"));
    // A device is refused as well, and never opened for writing.
    EXPECT_EQ(shredder::checkFile("/dev/null").verdict, FileCheck::Verdict::Refused);
}

TEST_F(ShredderTest, AMissingFileIsNothingToDo) {
    const std::string path = (sandbox.work() / "gone.txt").string();
    EXPECT_EQ(shredder::checkFile(path).verdict, FileCheck::Verdict::Missing);
    EXPECT_EQ(shredder::overwriteAndDeleteFile(path, {}).outcome, Outcome::Vanished);
    // A path whose parent folders do not exist gives Vanished as well, not an error.
    EXPECT_EQ(shredder::overwriteAndDeleteFile((sandbox.work() / "no/such/dir/x").string(), {}).outcome,
              Outcome::Vanished);
}

// The file has a second name made by a hard link, so its link count is 2 and both names share the
// same contents.
TEST_F(ShredderTest, AFileWithOtherNamesNeedsConsentAndTheOtherNamesLoseTheContents) {
    const auto file = sandbox.writeFile("a.txt", "shared secret");
    const auto other = sandbox.work() / "b.txt";
    fs::create_hard_link(file, other);
    const auto check = shredder::checkFile(file.string());
    EXPECT_EQ(check.verdict, FileCheck::Verdict::Ready);
    EXPECT_EQ(check.linkCount, 2u);
    // Without consent the file is refused and keeps its contents, even though the check said it
    // was ready.
    auto result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_NE(result.message.find("other name"), std::string::npos) << result.message;
    EXPECT_EQ(orvtest::readFile(file), "shared secret");

    result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, true});
    EXPECT_EQ(result.outcome, Outcome::Shredded) << result.message;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(other));
    // With consent only the given name goes; the other name stays but its contents are
    // overwritten, so the old text is gone from it.
    EXPECT_EQ(orvtest::readFile(other).find("secret"), std::string::npos);
}

TEST_F(ShredderTest, AFileOpenElsewhereIsRefusedUntouched) {
    const auto file = sandbox.writeFile("open.txt", "in use");
    // The test needs a way to tell that the file is open elsewhere; where write leases are
    // unavailable it is skipped.
    if (!orvtest::openElsewhereIsKnown(file)) GTEST_SKIP() << "write leases are not available here";
    {
        // The stream is only open for reading, and that alone is enough to refuse the file.
        std::ifstream holder(file);
        ASSERT_TRUE(holder.is_open());
        const auto check = shredder::checkFile(file.string());
        EXPECT_EQ(check.verdict, FileCheck::Verdict::Refused);
        EXPECT_NE(check.reason.find("open in another program"), std::string::npos) << check.reason;
        EXPECT_EQ(shredder::overwriteAndDeleteFile(file.string(), {}).outcome, Outcome::Refused);
        EXPECT_EQ(orvtest::readFile(file), "in use");
    }
    // Once the stream's scope ends and the file is closed, the same file passes the check.
    EXPECT_EQ(shredder::checkFile(file.string()).verdict, FileCheck::Verdict::Ready);
}

TEST_F(ShredderTest, AFileReplacedAfterItWasListedIsRefused) {
    const auto file = sandbox.writeFile("swap.txt", "old");
    const auto check = shredder::checkFile(file.string());
    // Replaced the way editors save: a new file renamed over the old name.
    fs::rename(sandbox.writeFile("swap.new", "someone else's"), file);
    // The identity taken before the swap no longer matches the file now under that name, so the
    // overwrite is refused and the new contents are untouched.
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_EQ(orvtest::readFile(file), "someone else's");
    // A plain delete with the stale identity is refused the same way.
    EXPECT_EQ(shredder::deleteWithoutOverwrite(file.string(), check.identity).outcome, Outcome::Refused);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ShredderTest, AStopKeepsThePartlyOverwrittenFileUnderItsName) {
    // The file is 3 << 20 = 3145728 bytes, large enough to need more than one block per pass, so a
    // stop after the first block comes in the middle of a pass.
    const auto file = sandbox.writeFile("big.bin", std::string(3 << 20, 'B'));
    ContentWatcher watcher;
    watcher.path = file;
    watcher.cancelAfter = 1;
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("not removed"), std::string::npos) << result.message;
    // The file keeps its name and its full length after the stop.
    EXPECT_EQ(fs::file_size(file), 3u << 20);
    // total is the planned size of the whole run, 3145728 × 4 = 12582912, even though only one
    // block was written.
    EXPECT_EQ(watcher.total, (3u << 20) * 4);
}

// Reads what the file holds in a few stretches while it is overwritten, the way another reader would.
struct StretchWatcher : shredder::ShredObserver {
    fs::path path;
    std::vector<std::pair<std::uint64_t, std::size_t>> stretches; // offset, length
    // Each stretch is read at its offset and must hold only the byte of the last pass.
    bool allLastPattern = false; // after the last block: every stretch holds only the last pass's byte
    void written(std::uint64_t done, std::uint64_t total) override {
        // Only the call for the last block, where done equals total, reads the file.
        if (done != total) return;
        allLastPattern = true;
        std::ifstream in(path, std::ios::binary);
        for (const auto& [offset, length] : stretches) {
            std::string data(length, '\0');
            in.seekg(static_cast<std::streamoff>(offset));
            in.read(data.data(), static_cast<std::streamsize>(length));
            // Checking the stream makes a short read count as a failure.
            allLastPattern = allLastPattern && in && data.find_first_not_of('\xC1') == std::string::npos;
        }
    }
};

// A file with data written at these offsets and holes everywhere else.
void writeSparse(const fs::path& file, std::uint64_t size,
                 const std::vector<std::pair<std::uint64_t, std::size_t>>& stretches) {
    // Creates or truncates the file; resize_file then makes it size bytes long, with no data
    // written.
    std::ofstream(file).close();
    fs::resize_file(file, size);
    // Opening for reading as well as writing keeps the length just set instead of truncating the
    // file.
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    for (const auto& [offset, length] : stretches) {
        out.seekp(static_cast<std::streamoff>(offset));
        out << std::string(length, 'S');
    }
}

TEST_F(ShredderTest, SizesBeyond32BitsAreShreddedNotRefused) {
    // A sparse file of 4 GiB + 1 whose data straddles the 4 GiB mark.
    const auto file = sandbox.work() / "huge.bin";
    // Nothing has been written into the sandbox yet, so its work folder is created here.
    fs::create_directories(sandbox.work());
    // size is 4294967297, so the five data bytes at 4294967292 to 4294967296 cross the 4 GiB mark
    // of 4294967296.
    const std::uint64_t size = (std::uint64_t{4} << 30) + 1;
    writeSparse(file, size, {{size - 5, 5}});
    // The reported size is the full 64-bit length.
    EXPECT_EQ(shredder::checkFile(file.string()).size, size);
    StretchWatcher watcher;
    watcher.path = file;
    watcher.stretches = {{size - 5, 5}};
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {1, {}, false}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Shredded) << result.message;
    EXPECT_TRUE(watcher.allLastPattern);
    EXPECT_EQ(result.size, size);
    // Only a lower bound is checked for the data the file holds: the five bytes written.
    EXPECT_GE(result.dataBytes, 5u);
    // One round is two passes over the data alone, so the holes add nothing to the bytes written.
    EXPECT_EQ(result.bytesWritten, result.dataBytes * 2);
    EXPECT_FALSE(fs::exists(file));
}

// A sparse file far larger than the free space of its disk: only its data is
// overwritten (writing the holes filled the disk and the data stayed), and the
// report says so.
TEST_F(ShredderTest, ASparseFileLargerThanTheFreeSpaceHasOnlyItsDataOverwritten) {
    // A folder that becomes the mount point of a 1 MiB tmpfs.
    const fs::path small = sandbox.work() / "small";
    fs::create_directories(small);
    orvtest::Isolation how;
    how.mountNamespace = true;
    // Mounts the tmpfs inside the test's own mount namespace, set in how.
    auto setup = [&] { return ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=1m") == 0; };
    // The file is 64 MiB long but holds only two 64 KiB stretches of data, at 0 and at 8 MiB, far
    // more than fits in 1 MiB if its holes were written.
    auto shred = [&] {
        const fs::path file = small / "disk.img";
        const std::vector<std::pair<std::uint64_t, std::size_t>> data = {{0, 65536}, {8u << 20, 65536}};
        writeSparse(file, 64u << 20, data);
        StretchWatcher watcher;
        watcher.path = file;
        watcher.stretches = data;
        const auto result = shredder::overwriteAndDeleteFile(file.string(), {1, {}, false}, &watcher);
        // Failures are counted and printed to standard error, and the count is returned to the
        // isolated run.
        int failures = 0;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) std::fprintf(stderr, "%s (%s)\n", what.c_str(), result.message.c_str()), ++failures;
        };
        expect(result.outcome == Outcome::Shredded, "not shredded");
        expect(watcher.allLastPattern, "the data was not overwritten");
        // The data bytes are the two stretches, 2 × 65536 = 131072, and one round writes them
        // twice: 262144 bytes.
        expect(result.dataBytes == 2 * 65536u, "data bytes " + std::to_string(result.dataBytes));
        expect(result.bytesWritten == 2 * 2 * 65536u, "bytes written " + std::to_string(result.bytesWritten));
        expect(result.note.find("sparse") != std::string::npos, "no note: " + result.note);
        expect(!fs::exists(file), "the file is still there");
        return failures;
    };
    // The isolation settings, the mount and the shred are handed over together.
    ORV_RUN_ISOLATED(how, setup, shred);
}

TEST_F(ShredderTest, AWriteErrorKeepsTheFileAndOnlyConsentRemovesIt) {
    const auto file = sandbox.writeFile("limited.bin", std::string(100000, 'L'));
    const auto check = shredder::checkFile(file.string());
    // The result is kept outside the block so that the limit is gone before the file is looked at.
    shredder::ShredResult result;
    {
        // While the limit object is alive, writes beyond 4096 bytes fail.
        orvtest::WriteLimit limit(4096);
        ASSERT_TRUE(limit.active());
        result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    }
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("could not be overwritten"), std::string::npos) << result.message;
    EXPECT_TRUE(fs::exists(file));
    // The failed overwrite leaves the file under its name and at its full length.
    EXPECT_EQ(fs::file_size(file), 100000u);

    // A later delete without overwriting, with the identity from the first check, is the only way
    // the file goes.
    const auto removed = shredder::deleteWithoutOverwrite(file.string(), check.identity);
    EXPECT_EQ(removed.outcome, Outcome::Shredded) << removed.message;
    EXPECT_FALSE(fs::exists(file));
    // The work folder ends up empty, so no renamed or partial leftover stays behind.
    EXPECT_TRUE(entriesOf(sandbox.work()).empty());
}

TEST_F(ShredderTest, CaveatsComeWithTheCheckAndAreCachedPerDevice) {
    const auto a = sandbox.writeFile("a.txt", "a");
    const auto b = sandbox.writeFile("b.txt", "b");
    shredder::CaveatCache cache;
    // The first check fills the cache with one entry for the device the sandbox is on.
    const auto first = shredder::checkFile(a.string(), &cache);
    EXPECT_EQ(cache.size(), 1u);
    // Replacing the cached value shows that a second file on the same device gets its caveats from
    // the cache, not from a new lookup.
    cache.begin()->second = {"marker"};
    EXPECT_EQ(shredder::checkFile(b.string(), &cache).caveats, std::vector<std::string>{"marker"});
    (void)first;
}

} // namespace
