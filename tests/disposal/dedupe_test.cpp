// Replacing marked duplicates by hard links or clones, as `orv-bench dedupe` does
// with a saved list: every file but the first of a group is marked.
#include "disposal/dedupe.h"
#include "support/isolation.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sys/mount.h>

namespace fs = std::filesystem;
using namespace disposal;

namespace {

class DedupeTest : public orvtest::SandboxTest {
protected:
    duplicates::TCloneRecord record(const fs::path& path, int group, bool reference = false) {
        duplicates::TCloneRecord r{
            path.string(), std::to_string(fs::file_size(path)), "T", "", -1, 1, group, 0, ""};
        r.Reference = reference;
        return r;
    }

    // The list as the command loads it (a list has no scan records), then replaced.
    ReplaceResult dedupeList(const std::vector<duplicates::TCloneRecord>& clones, ReplaceKind kind,
                             std::function<void()> afterListing = nullptr,
                             bool allowLinkedElsewhere = false) {
        if (afterListing) afterListing();
        ReplaceRequest request;
        request.kind = kind;
        request.members = membersOfList(clones);
        request.replaceLinkedElsewhere = allowLinkedElsewhere;
        DisposalObserver observer;
        return replaceDuplicates(request, observer);
    }

    static std::map<std::string, std::string> outcomes(const ReplaceResult& result) {
        std::map<std::string, std::string> out;
        for (const auto& f : result.files)
            out[fs::path(f.path).filename().string()] = f.replaced ? "LINKED" : "KEPT " + f.reason;
        return out;
    }
};

// A file changed after the listing, a reference row and a file with other names
// each keep their own bytes; the equal copies end up sharing the first file.
TEST_F(DedupeTest, OnlyCopiesThatStillMatchAreReplaced) {
    const std::string same(5000, 's');
    for (const char* name :
         {"a/x1", "b/x2", "c/x3", "a/y1", "b/y2", "a/z1", "b/z2", "a/w1", "b/w2", "a/v1", "ref/v2", "c/v3"})
        sandbox.writeFile(name, same);
    fs::create_hard_link(sandbox.work() / "b/w2", sandbox.root() / "elsewhere-w2");
    const fs::path w = sandbox.work();
    std::vector<duplicates::TCloneRecord> clones = {
        record(w / "a/x1", 0), record(w / "b/x2", 0), record(w / "c/x3", 0),         record(w / "a/y1", 1),
        record(w / "b/y2", 1), record(w / "a/z1", 2), record(w / "b/z2", 2),         record(w / "a/w1", 3),
        record(w / "b/w2", 3), record(w / "a/v1", 4), record(w / "ref/v2", 4, true), record(w / "c/v3", 4)};
    auto result = dedupeList(clones, ReplaceKind::HardLink, [&] {
        std::ofstream(w / "b/y2", std::ios::in | std::ios::out) << "S"; // same size, other bytes
        std::ofstream(w / "b/z2", std::ios::app) << "more";
    });
    auto got = outcomes(result);
    EXPECT_EQ(got["x2"], "LINKED");
    EXPECT_EQ(got["x3"], "LINKED");
    EXPECT_NE(got["y2"].find("KEPT is left alone: content changed"), std::string::npos) << got["y2"];
    EXPECT_NE(got["z2"].find("KEPT content changed"), std::string::npos) << got["z2"];
    EXPECT_NE(got["w2"].find("other hard links outside its group"), std::string::npos) << got["w2"];
    EXPECT_EQ(got["v3"], "LINKED");
    EXPECT_EQ(got.count("v2"), 0u); // a reference is never replaced
    EXPECT_EQ(result.files.size(), 6u);
    for (const char* name : {"b/x2", "c/x3"})
        EXPECT_TRUE(fs::equivalent(w / name, w / "a/x1")) << name;
    EXPECT_FALSE(fs::equivalent(w / "b/y2", w / "a/y1"));
    EXPECT_EQ(orvtest::readFile(w / "b/y2"), "S" + same.substr(1));
    EXPECT_FALSE(fs::equivalent(w / "b/w2", w / "a/w1"));
    EXPECT_FALSE(fs::equivalent(w / "ref/v2", w / "a/v1"));

    // Asked first, the file with another name is replaced too; the other name keeps the old file.
    auto again =
        dedupeList({record(w / "a/w1", 0), record(w / "b/w2", 0)}, ReplaceKind::HardLink, nullptr, true);
    EXPECT_EQ(outcomes(again)["w2"], "LINKED");
    EXPECT_EQ(orvtest::readFile(sandbox.root() / "elsewhere-w2"), same);
}

// Where the file system makes no clones, the clone command says so and changes nothing.
TEST_F(DedupeTest, ClonesWhereTheFileSystemCannot) {
    auto a = sandbox.writeFile("a/x", "same"), b = sandbox.writeFile("b/x", "same");
    auto dir = platform::Directory::open(sandbox.work().string());
    ASSERT_TRUE(dir);
    auto result = dedupeList({record(a, 0), record(b, 0)}, ReplaceKind::Clone);
    ASSERT_EQ(result.files.size(), 1u);
    if (platform::canCloneIn(*dir)) {
        EXPECT_TRUE(result.files[0].replaced) << result.files[0].reason;
    } else {
        EXPECT_FALSE(result.files[0].replaced);
        EXPECT_NE(result.files[0].reason.find("not supported here"), std::string::npos)
            << result.files[0].reason;
    }
    EXPECT_FALSE(fs::equivalent(a, b));
    EXPECT_EQ(orvtest::readFile(b), "same");
}

// A copy on another file system is never joined to the first file; a pair on that
// file system is, and the space it frees shows in that file system's free space.
TEST_F(DedupeTest, AnotherDeviceIsKeptAndFreedSpaceIsMeasured) {
    const std::string bytes(64 * 1024, 'm');
    sandbox.writeFile("a/x", bytes);
    fs::create_directories(sandbox.work() / "mnt");
    orvtest::Isolation how;
    how.mountNamespace = true;
    auto setup = [&] { return mount("tmpfs", (sandbox.work() / "mnt").c_str(), "tmpfs", 0, "size=1m") == 0; };
    auto body = [&] {
        const fs::path w = sandbox.work();
        for (const char* name : {"mnt/x", "mnt/y1", "mnt/y2"})
            std::ofstream(w / name) << bytes;
        auto result = dedupeList(
            {record(w / "a/x", 0), record(w / "mnt/x", 0), record(w / "mnt/y1", 1), record(w / "mnt/y2", 1)},
            ReplaceKind::HardLink);
        auto got = outcomes(result);
        int failures = 0;
        auto expect = [&](bool ok, const std::string& what) {
            if (!ok) ++failures, std::fprintf(stderr, "%s\n", what.c_str());
        };
        expect(got["x"].find("KEPT other device") == 0, "x: " + got["x"]);
        expect(got["y2"] == "LINKED", "y2: " + got["y2"]);
        expect(result.freedBytes >= std::int64_t(bytes.size()), "freed " + std::to_string(result.freedBytes));
        expect(!fs::equivalent(w / "a/x", w / "mnt/x"), "x joined across devices");
        expect(fs::equivalent(w / "mnt/y1", w / "mnt/y2"), "y not joined");
        return failures;
    };
    ORV_RUN_ISOLATED(how, setup, body);
}

} // namespace
