// Walker options that keep a walk inside the folder it was given: oneMount (a
// bind mount of the same file system keeps the device, so only the mount id
// keeps a walk out of it) and followRootLink.
#include "platform/walker.h"
#include "support/isolation.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sys/mount.h>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;

TEST(WalkerMountTest, OneMountLeavesABindMountOfTheSameFileSystemAlone) {
    orvtest::Sandbox sandbox;
    fs::path root = sandbox.work() / "tree", elsewhere = sandbox.work() / "elsewhere";
    fs::create_directories(root / "a/bound");
    fs::create_directories(elsewhere);
    std::ofstream(root / "a/own.txt") << "own";
    std::ofstream(elsewhere / "other.txt") << "other";

    auto names = [&](bool oneMount) {
        platform::WalkOptions options;
        options.oneFileSystem = true;
        options.oneMount = oneMount;
        std::set<std::string> seen;
        platform::walk(root.string(), options, [&](const platform::WalkEntry& e) {
            seen.insert(std::string(e.name()));
            return platform::WalkAction::Continue;
        });
        return seen;
    };
    const std::set<std::string> own = {"a", "own.txt", "bound"};
    orvtest::Isolation how;
    how.mountNamespace = true;
    auto setup = [&] {
        return mount(elsewhere.c_str(), (root / "a/bound").c_str(), nullptr, MS_BIND, nullptr) == 0;
    };
    ORV_RUN_ISOLATED(how, setup, [&] {
        if (names(true) != own) return 1;
        // The device test alone enters it: what oneMount is for.
        return names(false).count("other.txt") ? 0 : 2;
    });
}

TEST(WalkerMountTest, ARootThatIsALinkIsNotWalkedWhenLinksAreNotFollowed) {
    orvtest::Sandbox sandbox;
    fs::create_directories(sandbox.work() / "target");
    std::ofstream(sandbox.work() / "target/x.txt") << "x";
    fs::create_directory_symlink(sandbox.work() / "target", sandbox.work() / "link");
    platform::WalkOptions options;
    options.followRootLink = false;
    int seen = 0;
    auto count = [&](const platform::WalkEntry&) { return ++seen, platform::WalkAction::Continue; };
    platform::Failure error;
    EXPECT_EQ(platform::walk((sandbox.work() / "link").string(), options, count, &error),
              platform::WalkResult::RootError);
    EXPECT_TRUE(error.code);
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(platform::walk((sandbox.work() / "target").string(), options, count),
              platform::WalkResult::Completed);
    EXPECT_EQ(seen, 1);
}

} // namespace
