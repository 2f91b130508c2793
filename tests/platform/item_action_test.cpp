// The one way tools act on a listed item: every trick that swaps, links, mounts or
// changes what was listed between the scan and the action is refused, for every
// action, and the file the trick points at stays as it was.
#include "platform/item_action.h"
#include "support/isolation.h"
#include "support/sandbox.h"

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using platform::FileOpFailure;
using platform::ItemIdentity;
using platform::VerifiedItem;

class ItemActionTest : public orvtest::SandboxTest {
public:
    std::string work(const std::string& relative = "") const {
        return relative.empty() ? sandbox.work().string() : (sandbox.work() / relative).string();
    }
    fs::path trashFiles() const { return sandbox.home() / ".local/share/Trash/files"; }

    // A scanned tree "tree" and, beside it, a victim tree with the same shape.
    ItemIdentity scan(const std::string& relative) {
        platform::FileError error;
        auto root = platform::recordRoot(work("tree"), false, error);
        EXPECT_TRUE(root) << error.message;
        auto item = platform::recordItem(std::make_shared<const platform::ScanRoot>(*root),
                                         work("tree/" + relative), error);
        EXPECT_TRUE(item) << error.message;
        return *item;
    }
};

// What an action does to a verified item.
struct Action {
    const char* name;
    std::function<bool(VerifiedItem&, FileOpFailure&)> run;
};

const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"trash", [](VerifiedItem& v, FileOpFailure& f) { return v.trash(f); }},
        {"remove", [](VerifiedItem& v, FileOpFailure& f) { return v.remove(f); }},
        {"rename", [](VerifiedItem& v, FileOpFailure& f) { return v.rename("renamed", false, f); }},
        {"overwrite",
         [](VerifiedItem& v, FileOpFailure& f) {
             platform::File file = v.openForWriting(f);
             platform::FileError e;
             return file && file.writeAt(0, "XXXX", 4, e);
         }},
        {"replace", [](VerifiedItem& v, FileOpFailure& f) { return v.replaceWith("new", 0600, f); }},
    };
    return all;
}

bool act(const Action& action, const ItemIdentity& item, FileOpFailure& failure,
         platform::Match match = platform::Match::Unchanged) {
    auto verified = VerifiedItem::open(item, failure, match);
    return verified && action.run(*verified, failure);
}

TEST_F(ItemActionTest, EveryActionWorksOnTheUnchangedItem) {
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        sandbox.writeFile("tree/dir/x.txt", "mine");
        ItemIdentity item = scan("dir/x.txt");
        FileOpFailure failure;
        EXPECT_TRUE(act(action, item, failure)) << failure.reason;
        fs::remove_all(work("tree"));
    }
    EXPECT_EQ(orvtest::readFile(trashFiles() / "x.txt"), "mine");
}

// Each trick runs after the scan; the victim must come through every action untouched.
TEST_F(ItemActionTest, TricksBetweenScanAndActionAreRefused) {
    struct Trick {
        const char* name;
        std::function<void(ItemActionTest&)> play;
        const char* reason; // part of the refusal
    };
    const std::vector<Trick> tricks = {
        {"a folder on the way swapped for a link",
         [](ItemActionTest& t) {
             fs::rename(t.work("tree/dir"), t.work("tree/dir.old"));
             fs::create_directory_symlink(t.work("victim/dir"), t.work("tree/dir"));
         },
         "became a symbolic link"},
        {"the root swapped for a link",
         [](ItemActionTest& t) {
             fs::rename(t.work("tree"), t.work("tree.old"));
             fs::create_directory_symlink(t.work("victim"), t.work("tree"));
         },
         "no longer the one that was scanned"},
        {"the file replaced by another",
         [](ItemActionTest& t) {
             fs::rename(t.work("tree/dir/x.txt"), t.work("tree/dir/x.old"));
             fs::copy_file(t.work("victim/dir/x.txt"), t.work("tree/dir/x.txt"));
         },
         "replaced by another file"},
        {"the file turned into a link",
         [](ItemActionTest& t) {
             fs::remove(t.work("tree/dir/x.txt"));
             fs::create_symlink(t.work("victim/dir/x.txt"), t.work("tree/dir/x.txt"));
         },
         "is now a symbolic link"},
        {"the file changed",
         [](ItemActionTest& t) { std::ofstream(t.work("tree/dir/x.txt"), std::ios::app) << " and more"; },
         "changed since it was listed"},
        {"the file gone", [](ItemActionTest& t) { fs::remove(t.work("tree/dir/x.txt")); }, "no longer there"},
    };
    for (const Trick& trick : tricks) {
        for (const Action& action : actions()) {
            SCOPED_TRACE(std::string(trick.name) + " / " + action.name);
            fs::remove_all(work());
            sandbox.writeFile("tree/dir/x.txt", "mine");
            sandbox.writeFile("victim/dir/x.txt", "precious");
            ItemIdentity item = scan("dir/x.txt");
            trick.play(*this);
            FileOpFailure failure;
            EXPECT_FALSE(act(action, item, failure));
            EXPECT_NE(failure.reason.find(trick.reason), std::string::npos) << failure.reason;
            EXPECT_EQ(failure.path, item.path);
            EXPECT_EQ(orvtest::readFile(work("victim/dir/x.txt")), "precious");
            EXPECT_FALSE(fs::exists(work("victim/dir/renamed")));
            EXPECT_FALSE(fs::exists(trashFiles() / "x.txt"));
        }
    }
}

TEST_F(ItemActionTest, ContentsMayChangeWhenOnlyTheSameFileIsAsked) {
    sandbox.writeFile("tree/x.desktop", "[Desktop Entry]\n");
    ItemIdentity item = scan("x.desktop");
    std::ofstream(work("tree/x.desktop"), std::ios::app) << "Name=changed\n";
    FileOpFailure failure;
    EXPECT_FALSE(VerifiedItem::open(item, failure));
    auto verified = VerifiedItem::open(item, failure, platform::Match::SameFile);
    ASSERT_TRUE(verified) << failure.reason;
}

// A listed link is replaced by a file of ours; its target is never written.
TEST_F(ItemActionTest, ReplacingALinkNeverWritesThroughIt) {
    sandbox.writeFile("menu/x.desktop", "menu entry");
    fs::create_directories(work("tree"));
    fs::create_symlink(work("menu/x.desktop"), work("tree/x.desktop"));
    ItemIdentity item = scan("x.desktop");
    EXPECT_EQ(item.kind, platform::FileKind::Symlink);
    FileOpFailure failure;
    auto verified = VerifiedItem::open(item, failure);
    ASSERT_TRUE(verified) << failure.reason;
    ASSERT_TRUE(verified->replaceWith("Hidden=true\n", 0600, failure)) << failure.reason;
    EXPECT_FALSE(fs::is_symlink(work("tree/x.desktop")));
    EXPECT_EQ(orvtest::readFile(work("tree/x.desktop")), "Hidden=true\n");
    EXPECT_EQ(orvtest::readFile(work("menu/x.desktop")), "menu entry");
    EXPECT_EQ(fs::status(work("tree/x.desktop")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ItemActionTest, FolderChainIsMadeAndNeverFollowsALink) {
    sandbox.writeFile("victim/keep.txt", "precious");
    fs::create_directories(work("base/a"));
    fs::create_directory_symlink(work("victim"), work("base/a/b"));
    platform::FileError error;
    platform::Directory base = platform::Directory::open(work("base"), error);
    ASSERT_TRUE(base) << error.message;
    platform::Directory made = platform::openFolderChain(base, "x/y", true, error);
    ASSERT_TRUE(made) << error.message;
    EXPECT_TRUE(platform::writeFileIn(made, "f.txt", "data", 0600, error)) << error.message;
    EXPECT_EQ(orvtest::readFile(work("base/x/y/f.txt")), "data");
    error.clear();
    EXPECT_FALSE(platform::openFolderChain(base, "a/b", true, error));
    EXPECT_NE(error.message.find("symbolic link"), std::string::npos) << error.message;
    for (const char* bad : {"", "../victim", "a/./b", "/abs"}) {
        error.clear();
        EXPECT_FALSE(platform::openFolderChain(base, bad, true, error)) << bad;
    }
    EXPECT_EQ(fs::directory_iterator(work("victim"))->path().filename(), "keep.txt");
}

// An export over a name that is a link replaces the link; an existing file keeps its mode.
TEST_F(ItemActionTest, NamedFileReplacesALinkAndKeepsAFilesMode) {
    sandbox.writeFile("elsewhere/target.csv", "precious");
    fs::create_directories(work("out"));
    fs::create_symlink(work("elsewhere/target.csv"), work("out/report.csv"));
    platform::FileError error;
    ASSERT_TRUE(platform::writeNamedFile(work("out/report.csv"), "a,b\n", error)) << error.message;
    EXPECT_FALSE(fs::is_symlink(work("out/report.csv")));
    EXPECT_EQ(orvtest::readFile(work("out/report.csv")), "a,b\n");
    EXPECT_EQ(orvtest::readFile(work("elsewhere/target.csv")), "precious");

    fs::permissions(work("out/report.csv"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(platform::writeNamedFile(work("out/report.csv"), "c", error)) << error.message;
    EXPECT_EQ(fs::status(work("out/report.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(work("out/folder.csv"));
    EXPECT_FALSE(platform::writeNamedFile(work("out/folder.csv"), "x", error));
    EXPECT_TRUE(fs::is_directory(work("out/folder.csv")));
}

// A bind mount below the root (same device) is never crossed, and a mount point is
// never removed or trashed: deleting one once removed lost+found of the mounted volume.
TEST_F(ItemActionTest, MountsBelowTheRootAreRefused) {
    sandbox.writeFile("elsewhere/doc.txt", "precious");
    sandbox.writeFile("tree/plain.txt", "");
    fs::create_directories(work("tree/bound"));
    fs::create_directories(work("tree/mountpoint"));
    orvtest::Isolation how;
    how.mountNamespace = true;
    auto setup = [&] {
        return mount(work("elsewhere").c_str(), work("tree/bound").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount("tmpfs", work("tree/mountpoint").c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    ORV_RUN_ISOLATED(how, setup, [&] {
        int failures = 0;
        auto refused = [&](const std::string& relative, const char* reason) {
            ItemIdentity item = scan(relative);
            for (const Action& action : {actions()[0], actions()[1]}) {
                FileOpFailure failure;
                if (act(action, item, failure, platform::Match::SameFile) ||
                    failure.reason.find(reason) == std::string::npos) {
                    ++failures;
                    std::fprintf(stderr, "%s / %s: %s\n", relative.c_str(), action.name,
                                 failure.reason.c_str());
                }
            }
        };
        refused("bound/doc.txt", "another mounted file system");
        refused("mountpoint", "mount point");
        failures += fs::exists(work("tree/bound/doc.txt")) ? 0 : 1;
        failures += fs::is_directory(work("tree/mountpoint")) ? 0 : 1;
        failures += fs::exists(sandbox.root() / ".Trash-0") || fs::exists("/.Trash-0") ? 1 : 0;
        return failures;
    });
    EXPECT_EQ(orvtest::readFile(work("elsewhere/doc.txt")), "precious");
}

// As a normal user: a read-only folder keeps its file, and the reason says so
// (not that the trash refused).
TEST_F(ItemActionTest, ReadOnlyFolderIsTheReasonGiven) {
    sandbox.writeFile("tree/locked/x.txt", "mine");
    ItemIdentity item = scan("locked/x.txt");
    orvtest::Isolation how;
    how.asUser = true;
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, [&] {
        if (chmod(work("tree/locked").c_str(), 0555) != 0) return 2;
        int failures = 0;
        for (const Action& action : {actions()[0], actions()[1], actions()[2]}) {
            FileOpFailure failure;
            if (act(action, item, failure) ||
                failure.reason.find("its folder does not let you remove it") == std::string::npos) {
                ++failures;
                std::fprintf(stderr, "%s: %s\n", action.name, failure.reason.c_str());
            }
        }
        return failures + (orvtest::readFile(work("tree/locked/x.txt")) == "mine" ? 0 : 1);
    });
}

} // namespace
