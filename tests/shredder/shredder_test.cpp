// Shredding one file: what each pass leaves on the disk, what goes (contents,
// length, name), what is refused and left untouched, and what a failed or
// stopped overwrite leaves behind.
#include "shredder/shredder.h"
#include "support/leases.h"
#include "support/sandbox.h"
#include "support/write_limit.h"

#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using shredder::FileCheck;
using shredder::Outcome;

std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

// Records which byte the whole file holds after each block, as another reader sees it.
struct ContentWatcher : shredder::ShredObserver {
    fs::path path;
    std::vector<int> seen; // the single byte value the file holds, or -1 when mixed
    std::uint64_t total = 0;
    int cancelAfter = -1; // blocks written before asking to stop
    int blocks = 0;

    bool cancelled() override { return cancelAfter >= 0 && blocks >= cancelAfter; }
    void written(std::uint64_t, std::uint64_t all) override {
        ++blocks;
        total = all;
        if (cancelAfter >= 0) return;
        const std::string data = orvtest::readFile(path);
        const bool same = !data.empty() && data.find_first_not_of(data[0]) == std::string::npos;
        seen.push_back(same ? static_cast<unsigned char>(data[0]) : -1);
    }
};

class ShredderTest : public orvtest::SandboxTest {};

TEST_F(ShredderTest, EachPassOverwritesTheWholeFileThenItsNameAndLengthGo) {
    struct Case {
        int rounds;
        std::vector<int> passes;
    };
    const Case cases[] = {{1, {0x3E, 0xC1}}, {2, {0x3E, 0xC1, 0x3E, 0xC1}}};
    for (const auto& c : cases) {
        const auto file = sandbox.writeFile("dir/secret.txt", std::string(10000, 'S'));
        sandbox.writeFile("dir/neighbour.txt", "stays");
        ContentWatcher watcher;
        watcher.path = file;
        const auto result = shredder::overwriteAndDeleteFile(file.string(), {c.rounds, {}, false}, &watcher);
        EXPECT_EQ(result.outcome, Outcome::Shredded) << result.message;
        EXPECT_EQ(watcher.seen, c.passes);
        EXPECT_EQ(result.bytesWritten, 10000u * c.passes.size());
        // No renamed leftover: only the neighbour is there.
        EXPECT_EQ(entriesOf(sandbox.work() / "dir"), std::vector<std::string>{"neighbour.txt"});
        EXPECT_EQ(orvtest::readFile(sandbox.work() / "dir/neighbour.txt"), "stays");
    }
}

TEST_F(ShredderTest, AnEmptyFileIsRemovedWithoutAPass) {
    const auto file = sandbox.writeFile("empty.txt", "");
    ContentWatcher watcher;
    watcher.path = file;
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Shredded);
    EXPECT_EQ(watcher.blocks, 0);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(ShredderTest, WhatIsNotAPlainFileIsRefusedAndLeftAsItWas) {
    const auto target = sandbox.writeFile("target.txt", "precious");
    fs::create_symlink(target, sandbox.work() / "link");
    fs::create_symlink(sandbox.work() / "nowhere", sandbox.work() / "dangling");
    ASSERT_EQ(::mkfifo((sandbox.work() / "pipe").c_str(), 0600), 0);
    fs::create_directory(sandbox.work() / "folder");
    struct Case {
        const char* name;
        const char* says;
    };
    const Case cases[] = {{"link", "symbolic link"},
                          {"dangling", "symbolic link"},
                          {"pipe", "named pipe"},
                          {"folder", "folder"}};
    for (const auto& c : cases) {
        const std::string path = (sandbox.work() / c.name).string();
        const auto check = shredder::checkFile(path);
        EXPECT_EQ(check.verdict, FileCheck::Verdict::Refused) << c.name;
        EXPECT_NE(check.reason.find(c.says), std::string::npos) << check.reason;
        const auto result = shredder::overwriteAndDeleteFile(path, {});
        EXPECT_EQ(result.outcome, Outcome::Refused) << c.name;
        EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
        EXPECT_TRUE(fs::exists(fs::symlink_status(path))) << c.name;
    }
    EXPECT_EQ(orvtest::readFile(target), "precious");
    EXPECT_TRUE(fs::is_symlink(sandbox.work() / "link"));
    // A device is refused as well, and never opened for writing.
    EXPECT_EQ(shredder::checkFile("/dev/null").verdict, FileCheck::Verdict::Refused);
}

TEST_F(ShredderTest, AMissingFileIsNothingToDo) {
    const std::string path = (sandbox.work() / "gone.txt").string();
    EXPECT_EQ(shredder::checkFile(path).verdict, FileCheck::Verdict::Missing);
    EXPECT_EQ(shredder::overwriteAndDeleteFile(path, {}).outcome, Outcome::Vanished);
    EXPECT_EQ(shredder::overwriteAndDeleteFile((sandbox.work() / "no/such/dir/x").string(), {}).outcome,
              Outcome::Vanished);
}

TEST_F(ShredderTest, AFileWithOtherNamesNeedsConsentAndTheOtherNamesLoseTheContents) {
    const auto file = sandbox.writeFile("a.txt", "shared secret");
    const auto other = sandbox.work() / "b.txt";
    fs::create_hard_link(file, other);
    const auto check = shredder::checkFile(file.string());
    EXPECT_EQ(check.verdict, FileCheck::Verdict::Ready);
    EXPECT_EQ(check.linkCount, 2u);
    auto result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_NE(result.message.find("other name"), std::string::npos) << result.message;
    EXPECT_EQ(orvtest::readFile(file), "shared secret");

    result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, true});
    EXPECT_EQ(result.outcome, Outcome::Shredded) << result.message;
    EXPECT_FALSE(fs::exists(file));
    ASSERT_TRUE(fs::exists(other));
    EXPECT_EQ(orvtest::readFile(other).find("secret"), std::string::npos);
}

TEST_F(ShredderTest, AFileOpenElsewhereIsRefusedUntouched) {
    const auto file = sandbox.writeFile("open.txt", "in use");
    if (!orvtest::openElsewhereIsKnown(file)) GTEST_SKIP() << "write leases are not available here";
    {
        std::ifstream holder(file);
        ASSERT_TRUE(holder.is_open());
        const auto check = shredder::checkFile(file.string());
        EXPECT_EQ(check.verdict, FileCheck::Verdict::Refused);
        EXPECT_NE(check.reason.find("open in another program"), std::string::npos) << check.reason;
        EXPECT_EQ(shredder::overwriteAndDeleteFile(file.string(), {}).outcome, Outcome::Refused);
        EXPECT_EQ(orvtest::readFile(file), "in use");
    }
    EXPECT_EQ(shredder::checkFile(file.string()).verdict, FileCheck::Verdict::Ready);
}

TEST_F(ShredderTest, AFileReplacedAfterItWasListedIsRefused) {
    const auto file = sandbox.writeFile("swap.txt", "old");
    const auto check = shredder::checkFile(file.string());
    // Replaced the way editors save: a new file renamed over the old name.
    fs::rename(sandbox.writeFile("swap.new", "someone else's"), file);
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_EQ(orvtest::readFile(file), "someone else's");
    EXPECT_EQ(shredder::deleteWithoutOverwrite(file.string(), check.identity).outcome, Outcome::Refused);
    EXPECT_TRUE(fs::exists(file));
}

TEST_F(ShredderTest, AStopKeepsThePartlyOverwrittenFileUnderItsName) {
    const auto file = sandbox.writeFile("big.bin", std::string(3 << 20, 'B'));
    ContentWatcher watcher;
    watcher.path = file;
    watcher.cancelAfter = 1;
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("not removed"), std::string::npos) << result.message;
    EXPECT_EQ(fs::file_size(file), 3u << 20);
    EXPECT_EQ(watcher.total, (3u << 20) * 4);
}

TEST_F(ShredderTest, SizesBeyond32BitsAreShreddedNotRefused) {
    // A sparse file of 4 GiB + 1: stopped after the first block so the disk is spared.
    const auto file = sandbox.work() / "huge.bin";
    fs::create_directories(sandbox.work());
    std::ofstream(file).close();
    fs::resize_file(file, (std::uint64_t{4} << 30) + 1);
    EXPECT_EQ(shredder::checkFile(file.string()).size, (std::uint64_t{4} << 30) + 1);
    ContentWatcher watcher;
    watcher.path = file;
    watcher.cancelAfter = 1;
    const auto result = shredder::overwriteAndDeleteFile(file.string(), {1, {}, false}, &watcher);
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_EQ(watcher.blocks, 1);
    EXPECT_EQ(watcher.total, ((std::uint64_t{4} << 30) + 1) * 2);
}

TEST_F(ShredderTest, AWriteErrorKeepsTheFileAndOnlyConsentRemovesIt) {
    const auto file = sandbox.writeFile("limited.bin", std::string(100000, 'L'));
    const auto check = shredder::checkFile(file.string());
    shredder::ShredResult result;
    {
        orvtest::WriteLimit limit(4096);
        ASSERT_TRUE(limit.active());
        result = shredder::overwriteAndDeleteFile(file.string(), {2, check.identity, false});
    }
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find("could not be overwritten"), std::string::npos) << result.message;
    EXPECT_TRUE(fs::exists(file));
    EXPECT_EQ(fs::file_size(file), 100000u);

    const auto removed = shredder::deleteWithoutOverwrite(file.string(), check.identity);
    EXPECT_EQ(removed.outcome, Outcome::Shredded) << removed.message;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(entriesOf(sandbox.work()).empty());
}

TEST_F(ShredderTest, CaveatsComeWithTheCheckAndAreCachedPerDevice) {
    const auto a = sandbox.writeFile("a.txt", "a");
    const auto b = sandbox.writeFile("b.txt", "b");
    shredder::CaveatCache cache;
    const auto first = shredder::checkFile(a.string(), &cache);
    EXPECT_EQ(cache.size(), 1u);
    cache.begin()->second = {"marker"};
    EXPECT_EQ(shredder::checkFile(b.string(), &cache).caveats, std::vector<std::string>{"marker"});
    (void)first;
}

} // namespace
