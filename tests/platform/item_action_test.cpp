// The one way tools act on a listed item: every trick that swaps, links, mounts or
// changes what was listed between the scan and the action is refused, for every
// action, and the file the trick points at stays as it was.
#include "platform/item_action.h"
#include "support/isolation.h"
#include "support/sandbox.h"
#include "support/scanned_item.h"

#include <filesystem>
#include <fstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using platform::ItemIdentity;
using platform::Status;
using platform::VerifiedItem;

// Fixture whose helpers name paths in the sandbox: work() is the work folder or a path under it,
// and trashFiles() is the home trash folder that the trash action is checked against.
class ItemActionTest : public orvtest::SandboxTest {
public:
    std::string work(const std::string& relative = "") const {
        return relative.empty() ? sandbox.work().string() : (sandbox.work() / relative).string();
    }
    fs::path trashFiles() const { return sandbox.home() / ".local/share/Trash/files"; }

    // A scanned tree "tree" and, beside it, a victim tree with the same shape.
    ItemIdentity scan(const std::string& relative) {
        // Records the item at tree/<relative> with "tree" as the scan root, as a scan would have
        // seen it before any later change.
        return orvtest::scannedItem(work("tree"), work("tree/" + relative));
    }
};

// What an action does to a verified item.
struct Action {
    // Label shown in the trace and in failure output.
    const char* name;
    // Takes an item that has already been verified and reports success or a refusal.
    std::function<Status(VerifiedItem&)> run;
};

// A replacement of the item by the file "kept/x.txt" beside the scanned tree, a copy
// of what the item held when it was listed.
Status replaceByKeptCopy(VerifiedItem& v, bool clone) {
    // The kept file sits beside the scan root, in kept/x.txt under the root's parent folder.
    fs::path kept = fs::path(v.item().root->path).parent_path() / "kept/x.txt";
    fs::create_directories(kept.parent_path());
    // Writes "mine", the same text the item held when it was scanned.
    std::ofstream(kept, std::ios::trunc) << "mine";
    auto keptItem = platform::recordNamedItem(kept.string());
    if (!keptItem) return keptItem.failure();
    auto keptVerified = VerifiedItem::open(*keptItem);
    if (!keptVerified) return keptVerified.failure();
    // clone true asks for a clone, false for a hard link; either replaces the item with the kept
    // file.
    return clone ? v.replaceWithCloneOf(*keptVerified) : v.replaceWithLinkTo(*keptVerified);
}

// Whether the sandbox's file system makes clones (most test machines' do not).
bool sandboxClones(const fs::path& folder) {
    auto dir = platform::Directory::open(folder.string());
    return dir && platform::canCloneIn(*dir);
}

// Built once; the tests below take the first two (trash, remove) or three (and rename) entries by
// index, so the order matters.
const std::vector<Action>& actions() {
    static const std::vector<Action> all = {
        {"trash", [](VerifiedItem& v) { return v.trash(); }},
        {"remove", [](VerifiedItem& v) { return v.remove(); }},
        {"rename", [](VerifiedItem& v) { return v.rename("renamed", false); }},
        {"overwrite",
         [](VerifiedItem& v) {
             auto file = v.openForWriting();
             // Opens the item for writing and overwrites its first four bytes.
             return file ? file->writeAt(0, "XXXX", 4) : Status(file.failure());
         }},
        {"replace", [](VerifiedItem& v) { return v.replaceWith("new", 0600); }},
        {"replace with a hard link", [](VerifiedItem& v) { return replaceByKeptCopy(v, false); }},
    };
    return all;
}

// Verifies the item first, by default requiring it unchanged, then runs the action; a refusal may
// come from either step.
Status act(const Action& action, const ItemIdentity& item,
           platform::Match match = platform::Match::Unchanged) {
    auto verified = VerifiedItem::open(item, match);
    return verified ? action.run(*verified) : Status(verified.failure());
}

// The reason of a refusal, empty for success.
std::string reasonOf(const Status& done) {
    return done ? std::string() : done.failure().message;
}

// Each action gets a freshly written tree and a fresh scan, and the tree is removed after it.
TEST_F(ItemActionTest, EveryActionWorksOnTheUnchangedItem) {
    for (const Action& action : actions()) {
        SCOPED_TRACE(action.name);
        sandbox.writeFile("tree/dir/x.txt", "mine");
        ItemIdentity item = scan("dir/x.txt");
        Status done = act(action, item);
        EXPECT_TRUE(done) << reasonOf(done);
        fs::remove_all(work("tree"));
    }
    // The clone path is tried only on file systems that make clones.
    if (sandboxClones(work())) {
        sandbox.writeFile("tree/dir/x.txt", "mine");
        ItemIdentity item = scan("dir/x.txt");
        auto verified = VerifiedItem::open(item);
        ASSERT_TRUE(verified);
        Status done = replaceByKeptCopy(*verified, true);
        EXPECT_TRUE(done) << reasonOf(done);
    }
    // The trash action ran in the loop above and moved the file, so the trash now holds x.txt with
    // its listed contents.
    EXPECT_EQ(orvtest::readFile(trashFiles() / "x.txt"), "mine");
}

// Each trick runs after the scan; the victim must come through every action untouched.
TEST_F(ItemActionTest, TricksBetweenScanAndActionAreRefused) {
    // One change made between scan and action.
    struct Trick {
        const char* name;
        std::function<void(ItemActionTest&)> play;
        // Text that the refusal message must contain.
        const char* reason; // part of the refusal
    };
    const std::vector<Trick> tricks = {
        {"a folder on the way swapped for a link",
         [](ItemActionTest& t) {
             // The real dir is moved aside and a link to victim/dir takes its name, so a path walk
             // would end at the victim's x.txt.
             fs::rename(t.work("tree/dir"), t.work("tree/dir.old"));
             fs::create_directory_symlink(t.work("victim/dir"), t.work("tree/dir"));
         },
         "became a symbolic link"},
        {"the root swapped for a link",
         [](ItemActionTest& t) {
             // The whole scan root is moved aside and a link to victim takes its name.
             fs::rename(t.work("tree"), t.work("tree.old"));
             fs::create_directory_symlink(t.work("victim"), t.work("tree"));
         },
         "no longer the one that was scanned"},
        {"the file replaced by another",
         [](ItemActionTest& t) {
             // A different file, copied from the victim, now stands at the listed name.
             fs::rename(t.work("tree/dir/x.txt"), t.work("tree/dir/x.old"));
             fs::copy_file(t.work("victim/dir/x.txt"), t.work("tree/dir/x.txt"));
         },
         "replaced by another file"},
        {"the file turned into a link",
         [](ItemActionTest& t) {
             // The listed file is replaced by a link to the victim's file.
             fs::remove(t.work("tree/dir/x.txt"));
             fs::create_symlink(t.work("victim/dir/x.txt"), t.work("tree/dir/x.txt"));
         },
         "is now a symbolic link"},
        {"the file changed",
         [](ItemActionTest& t) { std::ofstream(t.work("tree/dir/x.txt"), std::ios::app) << " and more"; },
         "changed since it was listed"},
        {"the file gone", [](ItemActionTest& t) { fs::remove(t.work("tree/dir/x.txt")); }, "no longer there"},
    };
    // Every trick is played against every action, each time on a freshly written tree and victim.
    for (const Trick& trick : tricks) {
        for (const Action& action : actions()) {
            SCOPED_TRACE(std::string(trick.name) + " / " + action.name);
            fs::remove_all(work());
            sandbox.writeFile("tree/dir/x.txt", "mine");
            sandbox.writeFile("victim/dir/x.txt", "precious");
            // The scan happens before the trick, so the item records the tree as it was.
            ItemIdentity item = scan("dir/x.txt");
            trick.play(*this);
            Status done = act(action, item);
            ASSERT_FALSE(done);
            EXPECT_NE(done.failure().message.find(trick.reason), std::string::npos) << done.failure().message;
            // The failure names the listed path, not the place the trick pointed to.
            EXPECT_EQ(done.failure().path, item.path);
            // The victim's contents, its folder and the trash must all show that nothing acted on
            // the victim.
            EXPECT_EQ(orvtest::readFile(work("victim/dir/x.txt")), "precious");
            EXPECT_FALSE(fs::exists(work("victim/dir/renamed")));
            EXPECT_FALSE(fs::exists(trashFiles() / "x.txt"));
        }
    }
}

// Appended text breaks the default Match::Unchanged, while Match::SameFile accepts the same file
// with new contents.
TEST_F(ItemActionTest, ContentsMayChangeWhenOnlyTheSameFileIsAsked) {
    sandbox.writeFile("tree/x.desktop", "[Desktop Entry]\n");
    ItemIdentity item = scan("x.desktop");
    std::ofstream(work("tree/x.desktop"), std::ios::app) << "Name=changed\n";
    EXPECT_FALSE(VerifiedItem::open(item));
    auto verified = VerifiedItem::open(item, platform::Match::SameFile);
    ASSERT_TRUE(verified) << verified.failure().message;
}

// A listed link is replaced by a file of ours; its target is never written.
TEST_F(ItemActionTest, ReplacingALinkNeverWritesThroughIt) {
    sandbox.writeFile("menu/x.desktop", "menu entry");
    fs::create_directories(work("tree"));
    fs::create_symlink(work("menu/x.desktop"), work("tree/x.desktop"));
    ItemIdentity item = scan("x.desktop");
    // The scan records the link itself as the item.
    EXPECT_EQ(item.kind, platform::FileKind::Symlink);
    auto verified = VerifiedItem::open(item);
    ASSERT_TRUE(verified) << verified.failure().message;
    // replaceWith puts a new file at the link's name with mode 0600.
    Status replaced = verified->replaceWith("Hidden=true\n", 0600);
    ASSERT_TRUE(replaced) << reasonOf(replaced);
    EXPECT_FALSE(fs::is_symlink(work("tree/x.desktop")));
    EXPECT_EQ(orvtest::readFile(work("tree/x.desktop")), "Hidden=true\n");
    // The file the link pointed at keeps its contents.
    EXPECT_EQ(orvtest::readFile(work("menu/x.desktop")), "menu entry");
    EXPECT_EQ(fs::status(work("tree/x.desktop")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

// victim holds keep.txt, and base/a/b is a link to victim.
TEST_F(ItemActionTest, FolderChainIsMadeAndNeverFollowsALink) {
    sandbox.writeFile("victim/keep.txt", "precious");
    fs::create_directories(work("base/a"));
    fs::create_directory_symlink(work("victim"), work("base/a/b"));
    auto base = platform::Directory::open(work("base"));
    ASSERT_TRUE(base) << base.failure().message;
    // With true, missing folders x and y are made one by one under base.
    auto made = platform::openFolderChain(*base, "x/y", true);
    ASSERT_TRUE(made) << made.failure().message;
    EXPECT_TRUE(platform::writeFileIn(*made, "f.txt", "data", 0600));
    EXPECT_EQ(orvtest::readFile(work("base/x/y/f.txt")), "data");
    // The chain a/b passes through the link, so it is refused and the message says so.
    auto throughLink = platform::openFolderChain(*base, "a/b", true);
    ASSERT_FALSE(throughLink);
    EXPECT_NE(throughLink.failure().message.find("symbolic link"), std::string::npos)
        << throughLink.failure().message;
    // An empty path, a climb out of base, a "." part and an absolute path are each refused.
    for (const char* bad : {"", "../victim", "a/./b", "/abs"})
        EXPECT_FALSE(platform::openFolderChain(*base, bad, true)) << bad;
    // The first entry of victim is still keep.txt.
    EXPECT_EQ(fs::directory_iterator(work("victim"))->path().filename(), "keep.txt");
}

// An export over a name that is a link replaces the link; an existing file keeps its mode.
TEST_F(ItemActionTest, NamedFileReplacesALinkAndKeepsAFilesMode) {
    sandbox.writeFile("elsewhere/target.csv", "precious");
    fs::create_directories(work("out"));
    fs::create_symlink(work("elsewhere/target.csv"), work("out/report.csv"));
    // The export replaces the link with a regular file; the file it pointed at is left alone.
    Status written = platform::writeNamedFile(work("out/report.csv"), "a,b\n");
    ASSERT_TRUE(written) << reasonOf(written);
    EXPECT_FALSE(fs::is_symlink(work("out/report.csv")));
    EXPECT_EQ(orvtest::readFile(work("out/report.csv")), "a,b\n");
    EXPECT_EQ(orvtest::readFile(work("elsewhere/target.csv")), "precious");

    // Setting 0600 on the existing file lets the next write show that its mode was kept.
    fs::permissions(work("out/report.csv"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(platform::writeNamedFile(work("out/report.csv"), "c"));
    EXPECT_EQ(fs::status(work("out/report.csv")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    fs::create_directories(work("out/folder.csv"));
    // A folder at the name is refused and left in place.
    EXPECT_FALSE(platform::writeNamedFile(work("out/folder.csv"), "x"));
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
    // Inside the isolated mount namespace, elsewhere is bind-mounted on tree/bound and a 64k tmpfs
    // on tree/mountpoint.
    auto setup = [&] {
        return mount(work("elsewhere").c_str(), work("tree/bound").c_str(), nullptr, MS_BIND, nullptr) == 0 &&
               mount("tmpfs", work("tree/mountpoint").c_str(), "tmpfs", 0, "size=64k") == 0;
    };
    // The lambda's return is its count of failures, each also printed to stderr.
    ORV_RUN_ISOLATED(how, setup, [&] {
        int failures = 0;
        auto refused = [&](const std::string& relative, const char* reason) {
            ItemIdentity item = scan(relative);
            // Only trash and remove are tried, each with Match::SameFile.
            for (const Action& action : {actions()[0], actions()[1]}) {
                Status done = act(action, item, platform::Match::SameFile);
                if (done || reasonOf(done).find(reason) == std::string::npos) {
                    ++failures;
                    std::fprintf(stderr, "%s / %s: %s\n", relative.c_str(), action.name,
                                 reasonOf(done).c_str());
                }
            }
        };
        refused("bound/doc.txt", "another mounted file system");
        refused("mountpoint", "mount point");
        // The bound file and the mount point must both still be there.
        failures += fs::exists(work("tree/bound/doc.txt")) ? 0 : 1;
        failures += fs::is_directory(work("tree/mountpoint")) ? 0 : 1;
        // No per-volume .Trash-0 folder may have been made, either in the sandbox root or at "/".
        failures += fs::exists(sandbox.root() / ".Trash-0") || fs::exists("/.Trash-0") ? 1 : 0;
        return failures;
    });
    // After the isolated run, the file that had been bound in still holds its contents.
    EXPECT_EQ(orvtest::readFile(work("elsewhere/doc.txt")), "precious");
}

// As a normal user: a read-only folder keeps its file, and the reason says so
// (not that the trash refused).
TEST_F(ItemActionTest, ReadOnlyFolderIsTheReasonGiven) {
    sandbox.writeFile("tree/locked/x.txt", "mine");
    ItemIdentity item = scan("locked/x.txt");
    orvtest::Isolation how;
    how.asUser = true;
    // The sandbox root is handed to the user the isolated code runs as, so the chmod below can be
    // made by that user.
    how.asUserOwning = {sandbox.root()};
    ORV_RUN_ISOLATED(how, nullptr, [&] {
        // Returns 2 when the folder could not be made read-only; 0555 leaves no write permission
        // on the folder, so its entries cannot be removed or renamed.
        if (chmod(work("tree/locked").c_str(), 0555) != 0) return 2;
        int failures = 0;
        // Trash, remove and rename must all refuse with the same reason, the folder's permission.
        for (const Action& action : {actions()[0], actions()[1], actions()[2]}) {
            Status done = act(action, item);
            if (done || reasonOf(done).find("its folder does not let you remove it") == std::string::npos) {
                ++failures;
                std::fprintf(stderr, "%s: %s\n", action.name, reasonOf(done).c_str());
            }
        }
        // One more failure counts if the file's contents changed.
        return failures + (orvtest::readFile(work("tree/locked/x.txt")) == "mine" ? 0 : 1);
    });
}

// Copies on two file systems are never joined: the reason names the other device.
TEST_F(ItemActionTest, ReplacingAcrossFileSystemsIsRefused) {
    sandbox.writeFile("tree/dup/x.txt", "same bytes");
    fs::create_directories(work("other"));
    orvtest::Isolation how;
    how.mountNamespace = true;
    // A 64k tmpfs on other puts other/x.txt on a different file system from the tree.
    auto setup = [&] { return mount("tmpfs", work("other").c_str(), "tmpfs", 0, "size=64k") == 0; };
    ORV_RUN_ISOLATED(how, setup, [&] {
        std::ofstream(work("other/x.txt")) << "same bytes";
        auto item = platform::recordNamedItem(work("tree/dup/x.txt"));
        auto kept = platform::recordNamedItem(work("other/x.txt"));
        // Returns 2 or 3 for failures in setup, kept apart from the count of refusals.
        if (!item || !kept) return 2;
        auto mine = VerifiedItem::open(*item);
        auto theirs = VerifiedItem::open(*kept);
        if (!mine || !theirs) return 3;
        int failures = 0;
        // Both the hard link and the clone must be refused with a reason that names the other
        // device.
        for (Status done : {mine->replaceWithLinkTo(*theirs), mine->replaceWithCloneOf(*theirs)})
            if (done || reasonOf(done).find("other device") == std::string::npos) {
                ++failures;
                std::fprintf(stderr, "%s\n", reasonOf(done).c_str());
            }
        // A further failure counts if the two names now refer to one file.
        return failures + (fs::equivalent(work("tree/dup/x.txt"), work("other/x.txt")) ? 1 : 0);
    });
    // After the isolated run the item still holds its original bytes.
    EXPECT_EQ(orvtest::readFile(work("tree/dup/x.txt")), "same bytes");
}

} // namespace
