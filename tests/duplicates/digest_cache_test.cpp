// The digest cache as the scan uses it: a second scan of an unchanged tree reads
// nothing, a file changed behind the cache's back is read again, and a cache file
// that is damaged or not ours is ignored with a note.
#include "duplicates/digest_cache.h"
#include "duplicates/scan.h"
#include "platform/atomic_file.h"

#include "support/sandbox.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using namespace duplicates;

class DigestCacheTest : public orvtest::SandboxTest {
protected:
    fs::path cacheFile() const { return sandbox.work().parent_path() / "digests.bin"; }

    DuplicateScanSettings settings() const {
        DuplicateScanSettings s;
        s.folders = {(sandbox.work() / "tree").string()};
        s.minSize.reset();
        s.recurseDepth = 0;
        s.compareContent = true;
        s.digestCache = cacheFile();
        return s;
    }

    DuplicateScanResult scan(const DuplicateScanSettings& s) {
        DuplicateScanObserver quiet;
        return scanForDuplicates(s, quiet, sandbox.work().parent_path());
    }

    static std::vector<std::string> paths(const DuplicateScanResult& r) {
        std::vector<std::string> out;
        for (const auto& c : r.clones)
            out.push_back(c.FileName.substr(c.FileName.find("/tree/") + 6));
        return out;
    }
};

TEST_F(DigestCacheTest, ASecondScanOfAnUnchangedTreeReadsNoContents) {
    const std::string big(200000, 'b'), bigOtherEnd = big.substr(1) + "z";
    // Equal pairs, a pair differing only past the first block (its first blocks
    // match), a pair differing at once, and a class larger than is read side by side.
    sandbox.writeFile("tree/1/small.txt", "same");
    sandbox.writeFile("tree/2/small.txt", "same");
    sandbox.writeFile("tree/1/big.bin", big);
    sandbox.writeFile("tree/2/big.bin", big);
    sandbox.writeFile("tree/3/big.bin", bigOtherEnd);
    sandbox.writeFile("tree/1/diff.txt", "aaaa");
    sandbox.writeFile("tree/2/diff.txt", "bbbb");
    for (int i = 0; i < 40; ++i)
        sandbox.writeFile("tree/many" + std::to_string(i) + "/m.txt",
                          i % 3 ? "mmm" : std::to_string(i % 2) + "x");
    for (bool anyName : {false, true}) {
        SCOPED_TRACE(anyName ? "any name" : "same name");
        fs::remove(cacheFile());
        auto s = settings();
        s.anyName = anyName;
        auto first = scan(s);
        ASSERT_TRUE(first.notes.empty()) << first.notes.front();
        EXPECT_GT(first.counts.filesRead, 0u);
        ASSERT_TRUE(fs::exists(cacheFile()));
        auto second = scan(s);
        EXPECT_EQ(paths(second), paths(first));
        EXPECT_EQ(second.counts.filesRead, 0u);
        EXPECT_EQ(second.counts.bytesRead, 0u);
        EXPECT_EQ(second.counts.cachedDigests, first.counts.candidates);
        // Without the cache the same rows come out.
        s.digestCache.clear();
        EXPECT_EQ(paths(scan(s)), paths(first));
    }
    // Byte-to-byte reads the bytes whatever the cache holds.
    auto bytes = settings();
    bytes.compare = ContentCompare::ByteToByte;
    EXPECT_GT(scan(bytes).counts.filesRead, 0u);
}

TEST_F(DigestCacheTest, AFileChangedWithItsSizeAndTimeRestoredIsReadAgain) {
    sandbox.writeFile("tree/a/x.bin", "0123456789");
    fs::path b = sandbox.writeFile("tree/b/x.bin", "0123456789");
    ASSERT_EQ(paths(scan(settings())), (std::vector<std::string>{"a/x.bin", "b/x.bin"}));
    struct stat before {};
    ASSERT_EQ(stat(b.c_str(), &before), 0);
    // Other contents of the same size, and the old modification time put back as `touch -d` would.
    sandbox.writeFile("tree/b/x.bin", "abcdefghij");
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), times, 0), 0);
    struct stat after {};
    ASSERT_EQ(stat(b.c_str(), &after), 0);
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    auto again = scan(settings());
    EXPECT_EQ(paths(again), std::vector<std::string>{});
    EXPECT_GE(again.counts.filesRead, 1u);
}

TEST_F(DigestCacheTest, ADamagedOrForeignCacheIsIgnoredWithANote) {
    sandbox.writeFile("tree/a/x.bin", "0123456789");
    sandbox.writeFile("tree/b/x.bin", "0123456789");
    sandbox.writeFile("tree/a/y.bin", "0123456789");
    sandbox.writeFile("tree/b/y.bin", "9876543210");
    const auto expected = std::vector<std::string>{"a/x.bin", "b/x.bin"};
    ASSERT_EQ(paths(scan(settings())), expected);
    const std::string good = *platform::readWholeFile(cacheFile());
    ASSERT_TRUE(DigestCache::parse(good));

    std::string forged = good;
    forged[forged.size() - 20] ^= 0x40; // a digest byte, the checksum left as it was
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"another program's file", "[Settings]\nA=1\n"},
        {"cut short", good.substr(0, good.size() - 1)},
        {"one byte longer", good + "x"},
        {"a digest changed", forged},
        {"a newer version", good.substr(0, 8) + std::string("\x02\0\0\0", 4) + good.substr(12)},
        {"more entries claimed than held",
         good.substr(0, 16) + std::string("\xff\0\0\0\0\0\0\0", 8) + good.substr(24)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(DigestCache::parse(c.bytes));
        {
            std::ofstream out(cacheFile(), std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        auto r = scan(settings());
        EXPECT_EQ(paths(r), expected);
        ASSERT_EQ(r.notes.size(), 1u);
        EXPECT_NE(r.notes[0].find("ignored"), std::string::npos) << r.notes[0];
        EXPECT_EQ(r.counts.cachedDigests, 0u);
        // It was replaced by a sound one.
        EXPECT_TRUE(DigestCache::parse(*platform::readWholeFile(cacheFile())));
    }
}

} // namespace
