// The shell's delete with its flag sets, deleting for good, moving, folders and
// attributes, all inside the sandbox.
#include "platform/file_ops.h"
#include "support/sandbox.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <linux/fs.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {
namespace fs = std::filesystem;
using platform::DeleteFlags;
using platform::Failure;

// Keeps what a file operation reported, for the checks that follow it.
bool ran(const platform::Status& done, platform::Failure& failure) {
    // A success stores an empty Failure, so a check after a passing call never sees a failure from
    // an earlier one.
    failure = done ? Failure() : done.failure();
    return done.ok();
}
using platform::shellDelete;
namespace deleteFlags = platform::deleteFlags;

// trashFiles is the freedesktop trash folder under the sandbox home, where trashed items are
// expected to land.
class FileOpsTest : public orvtest::SandboxTest {
protected:
    fs::path trashFiles() const { return sandbox.home() / ".local/share/Trash/files"; }
    std::string work(const std::string& relative) const { return (sandbox.work() / relative).string(); }
};

TEST_F(FileOpsTest, EachFlagSetDeletesTheWayItsNameSays) {
    struct Case {
        const char* name;
        DeleteFlags flags;
        bool toTrash;
    };
    // toTrash tells which flag sets move items to the trash; the others must remove them and leave
    // no trash copy.
    const Case cases[] = {{"Recycle", deleteFlags::Recycle, true},
                          {"Permanent", deleteFlags::Permanent, false},
                          {"Rescued", deleteFlags::Rescued, false},
                          {"EmptyFolderRecycle", deleteFlags::EmptyFolderRecycle, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = sandbox.writeFile(std::string(c.name) + ".txt", "x").string();
        sandbox.writeFile(std::string(c.name) + "-folder/inner.txt", "y");
        // The file is made read-only, so every flag set has to remove a file that lacks write
        // permission.
        fs::permissions(file, fs::perms::owner_read); // read-only files go too
        platform::FileOpResult result = shellDelete({file, work(std::string(c.name) + "-folder")}, c.flags);

        EXPECT_TRUE(result.succeeded);
        // handledCount counts the two items named, not the files inside the folder.
        EXPECT_EQ(result.handledCount, 2u);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(fs::exists(trashFiles() / (std::string(c.name) + ".txt")), c.toTrash);
        // A trashed folder keeps its contents under its own name in the trash.
        EXPECT_EQ(fs::exists(trashFiles() / (std::string(c.name) + "-folder/inner.txt")), c.toTrash);
    }
}

TEST_F(FileOpsTest, EmptyListIsAnError) {
    platform::FileOpResult result = shellDelete({}, deleteFlags::Recycle);
    EXPECT_FALSE(result.succeeded);
    ASSERT_EQ(result.failures.size(), 1u);
    // The failure must carry a message even though there is no path to name.
    EXPECT_FALSE(result.failures[0].message.empty());
}

TEST_F(FileOpsTest, VanishedItemFailsButTheOthersAreDone) {
    for (const DeleteFlags& flags : {deleteFlags::Recycle, deleteFlags::Permanent}) {
        std::string a = sandbox.writeFile("a.txt", "a").string();
        std::string b = sandbox.writeFile("b.txt", "b").string();
        // The missing item sits between two real ones, so the checks show the work goes on past
        // it.
        platform::FileOpResult result = shellDelete({a, work("vanished.txt"), b}, flags);

        EXPECT_FALSE(result.succeeded);
        // A failed item is not an abort; aborted is set only when the progress callback stops the
        // run, as a later test shows.
        EXPECT_FALSE(result.aborted);
        EXPECT_EQ(result.handledCount, 2u);
        EXPECT_FALSE(fs::exists(a));
        EXPECT_FALSE(fs::exists(b));
        ASSERT_EQ(result.failures.size(), 1u);
        EXPECT_EQ(result.failures[0].path, work("vanished.txt"));
        EXPECT_NE(result.failures[0].message.find("No such file"), std::string::npos)
            << result.failures[0].message;
        // The whole trash is removed between flag sets, so the second pass starts without
        // leftovers.
        fs::remove_all(trashFiles().parent_path());
    }
}

TEST_F(FileOpsTest, WildcardTakesTheFolderContents) {
    // Everything inside goes (to the trash), then the emptied folder itself.
    sandbox.writeFile("left/a.txt", "");
    sandbox.writeFile("left/.hidden", "");
    sandbox.writeFile("left/sub/deep.txt", "");
    // With EmptyFolderRecycle, a name ending in "*.*" means the folder's contents, hidden files
    // and subfolders included.
    platform::FileOpResult inside = shellDelete({work("left/*.*")}, deleteFlags::EmptyFolderRecycle);
    EXPECT_TRUE(inside.succeeded);
    // itemCount 3 counts the top-level entries a.txt, .hidden and sub; deep.txt goes along inside
    // sub.
    EXPECT_EQ(inside.itemCount, 3u);
    EXPECT_TRUE(fs::is_empty(work("left")));
    EXPECT_TRUE(fs::exists(trashFiles() / "sub/deep.txt"));
    // Naming the emptied folder itself then removes it.
    EXPECT_TRUE(shellDelete({work("left")}, deleteFlags::EmptyFolderRecycle).succeeded);
    EXPECT_FALSE(fs::exists(work("left")));

    // An already empty folder has nothing to do, which is no failure.
    fs::create_directories(work("empty"));
    EXPECT_TRUE(shellDelete({work("empty/*.*")}, deleteFlags::EmptyFolderRecycle).succeeded);

    // With files only, subfolders stay.
    sandbox.writeFile("mixed/f.txt", "");
    sandbox.writeFile("mixed/sub/g.txt", "");
    DeleteFlags filesOnly = deleteFlags::Recycle;
    // Recycle plus expandWildcards widens "*.*" to the folder's files only, so subfolders stay.
    filesOnly.expandWildcards = true;
    EXPECT_TRUE(shellDelete({work("mixed/*.*")}, filesOnly).succeeded);
    EXPECT_FALSE(fs::exists(work("mixed/f.txt")));
    EXPECT_TRUE(fs::exists(work("mixed/sub/g.txt")));
}

TEST_F(FileOpsTest, StarNameIsLiteralUnlessWildcardsAreAsked) {
    // "*.*" is a real file here: a list of real files never widens into a folder.
    sandbox.writeFile("stars/*.*", "literal");
    sandbox.writeFile("stars/other.txt", "stays");
    // Permanent does not expand wildcards, so only the file literally named "*.*" goes and
    // other.txt stays.
    platform::FileOpResult result = shellDelete({work("stars/*.*")}, deleteFlags::Permanent);
    EXPECT_TRUE(result.succeeded);
    EXPECT_FALSE(fs::exists(work("stars/*.*")));
    EXPECT_EQ(orvtest::readFile(work("stars/other.txt")), "stays");
}

TEST_F(FileOpsTest, ProgressSeesEachItemAndCanStop) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i)
        paths.push_back(sandbox.writeFile("p" + std::to_string(i), "").string());
    std::vector<std::size_t> seen;
    platform::FileOpResult result = shellDelete(
        paths, deleteFlags::Permanent, [&](std::size_t index, std::size_t count, const std::string& path) {
            EXPECT_EQ(count, 3u);
            EXPECT_EQ(path, paths[index]);
            seen.push_back(index);
            // Returns true only for index 0, so the run stops when it asks about index 1.
            return index < 1;
        });
    EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1}));
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.succeeded);
    // Item 0 was deleted, item 1 was refused before it was touched, and item 2 was never reached.
    EXPECT_FALSE(fs::exists(paths[0]));
    EXPECT_TRUE(fs::exists(paths[1]));
    EXPECT_TRUE(fs::exists(paths[2]));
}

TEST_F(FileOpsTest, PermanentDeleteNeverFollowsSymlinks) {
    sandbox.writeFile("outside/precious.txt", "keep");
    sandbox.writeFile("tree/file.txt", "");
    sandbox.writeFile("tree/locked/inner.txt", "");
    // This folder symlink points outside the tree; following it would delete precious.txt.
    fs::create_directory_symlink(work("outside"), work("tree/link-to-folder"));
    fs::create_symlink(work("outside/precious.txt"), work("tree/locked/link-to-file"));
    // locked has no write permission, yet the whole tree must still go, including inner.txt and
    // the file link inside locked.
    fs::permissions(work("tree/locked"), fs::perms::owner_read | fs::perms::owner_exec);

    Failure failure;
    EXPECT_TRUE(ran(platform::deletePermanently(work("tree")), failure)) << failure.message;
    EXPECT_FALSE(fs::exists(work("tree")));
    // The target kept its content, so neither symlink was followed.
    EXPECT_EQ(orvtest::readFile(work("outside/precious.txt")), "keep");

    // A symlink named directly goes, its target stays.
    fs::create_directory_symlink(work("outside"), work("direct-link"));
    EXPECT_TRUE(ran(platform::deletePermanently(work("direct-link")), failure)) << failure.message;
    // is_symlink is used instead of exists, since exists follows the link and would see the
    // target.
    EXPECT_FALSE(fs::is_symlink(work("direct-link")));
    EXPECT_TRUE(fs::exists(work("outside/precious.txt")));
}

// A bind mount keeps st_dev, so a tree holding one was emptied through it once.
// The mount lives in a child's own mount namespace and ends with it.
TEST_F(FileOpsTest, PermanentDeleteNeverEntersABindMount) {
    sandbox.writeFile("elsewhere/precious.txt", "keep");
    sandbox.writeFile("tree/plain.txt", "");
    fs::create_directories(work("tree/sub/mounted"));
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A plain mount namespace needs privilege, so one combined with a user namespace is tried
        // next; exit 77 tells the parent to skip.
        bool isolated = unshare(CLONE_NEWNS) == 0 || (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0);
        // Marking the root private keeps the bind mount from spreading outside the child's
        // namespace.
        if (!isolated || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount(work("elsewhere").c_str(), work("tree/sub/mounted").c_str(), nullptr, MS_BIND, nullptr) !=
                0)
            _exit(77);
        Failure failure;
        bool deleted = ran(platform::deletePermanently(work("tree")), failure);
        bool kept = fs::exists(work("tree/sub/mounted/precious.txt"));
        bool named = failure.path == work("tree/sub/mounted");
        // Passes only if the delete failed, the mounted content stayed, the failure named the
        // mount point, and plain.txt beside it was still deleted.
        _exit(!deleted && kept && named && !fs::exists(work("tree/plain.txt")) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot make a mount namespace here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the mounted folder was entered or not reported";
    // Checked again from the parent, outside the child's namespace.
    EXPECT_EQ(orvtest::readFile(work("elsewhere/precious.txt")), "keep");
}

TEST_F(FileOpsTest, PermanentDeleteRefusesHomeAndDataRoot) {
    // "/" is refused the same way; it is not tried here, where a fault would cost the machine.
    fs::path homeFile = sandbox.writeFile("mine.txt", "mine");
    fs::path dataFile = sandbox.dataRoot() / "ORV10.cfg";
    fs::create_directories(sandbox.dataRoot());
    std::ofstream(dataFile) << "cfg";
    // Each path gets a trailing '/', so the refusal must hold for that spelling too; the data
    // root's parent is refused along with the data root.
    for (const fs::path& refused : {sandbox.home(), sandbox.dataRoot(), sandbox.dataRoot().parent_path()}) {
        Failure failure;
        EXPECT_FALSE(ran(platform::deletePermanently(refused.string() + "/"), failure)) << refused;
        EXPECT_EQ(failure.code, std::errc::operation_not_permitted) << refused;
    }
    EXPECT_EQ(orvtest::readFile(homeFile), "mine");
    EXPECT_EQ(orvtest::readFile(dataFile), "cfg");
}

TEST_F(FileOpsTest, PermanentDeleteReportsWhatStayed) {
    // An immutable file cannot go; everything else around it does.
    sandbox.writeFile("tree/a.txt", "");
    sandbox.writeFile("tree/sub/stuck.txt", "");
    sandbox.writeFile("tree/sub/z.txt", "");
    int fd = open(work("tree/sub/stuck.txt").c_str(), O_RDONLY);
    int flags = 0;
    // The comma operator sets FS_IMMUTABLE_FL only after FS_IOC_GETFLAGS succeeded, and immutable
    // is true only if the set succeeded too.
    bool immutable = fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                     (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        if (fd >= 0) close(fd);
        GTEST_SKIP() << "cannot make a file immutable here (needs root and ext4-like file system)";
    }
    Failure failure;
    bool ok = ran(platform::deletePermanently(work("tree")), failure);
    // The flag is cleared before the checks, so the sandbox can be removed afterwards whatever
    // they find.
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);

    EXPECT_FALSE(ok);
    // The failure names the file that stayed, not the tree or its folder.
    EXPECT_EQ(failure.path, work("tree/sub/stuck.txt"));
    EXPECT_TRUE(fs::exists(work("tree/sub/stuck.txt")));
    EXPECT_FALSE(fs::exists(work("tree/a.txt")));
    EXPECT_FALSE(fs::exists(work("tree/sub/z.txt")));
}

TEST_F(FileOpsTest, MoveRenamesAndRefusesToReplace) {
    sandbox.writeFile("from/x.txt", "x");
    sandbox.writeFile("taken/y.txt", "y");
    Failure failure;
    // Moving onto an existing folder fails with file_exists and leaves the source as it was.
    EXPECT_FALSE(ran(platform::moveItem(work("from"), work("taken")), failure));
    EXPECT_EQ(failure.code, std::errc::file_exists);
    EXPECT_EQ(orvtest::readFile(work("from/x.txt")), "x");
    EXPECT_TRUE(ran(platform::moveItem(work("from"), work("to")), failure)) << failure.message;
    EXPECT_EQ(orvtest::readFile(work("to/x.txt")), "x");
    EXPECT_FALSE(fs::exists(work("from")));
}

// Needs a second file system the test may write to; /dev/shm is one on most machines.
class CrossDeviceMoveTest : public FileOpsTest {
protected:
    void SetUp() override {
        struct stat a {
        }, b{};
        std::string pattern = "/dev/shm/orv-move-XXXXXX";
        // Skips unless /dev/shm is on another device than the work folder and a temporary folder
        // can be made there.
        if (stat(sandbox.work().c_str(), &a) != 0 || stat("/dev/shm", &b) != 0 || a.st_dev == b.st_dev ||
            !mkdtemp(pattern.data()))
            GTEST_SKIP() << "no second writable file system (/dev/shm)";
        // other is set only after mkdtemp succeeded, so TearDown removes only a folder this
        // fixture made.
        other = pattern;
    }
    void TearDown() override {
        if (!other.empty()) fs::remove_all(other);
    }
    fs::path other;
};

TEST_F(CrossDeviceMoveTest, CopiesWithTimesAndPermissionsThenDeletes) {
    sandbox.writeFile("src/doc.txt", std::string(300000, 'd'));
    fs::create_symlink("doc.txt", work("src/link"));
    // The read-only mode here and the time 400 days back set below must both survive the copy.
    fs::permissions(work("src/doc.txt"), fs::perms::owner_read);
    const auto stamp = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(work("src/doc.txt"), stamp);

    Failure failure;
    ASSERT_TRUE(ran(platform::moveItem(work("src"), (other / "dst").string()), failure)) << failure.message;
    EXPECT_FALSE(fs::exists(work("src")));
    EXPECT_EQ(orvtest::readFile(other / "dst/doc.txt"), std::string(300000, 'd'));
    EXPECT_EQ(fs::status(other / "dst/doc.txt").permissions(), fs::perms::owner_read);
    EXPECT_EQ(fs::last_write_time(other / "dst/doc.txt"), stamp);
    // The symlink arrives as a link with its relative target, not as a copy of the file it points
    // to.
    EXPECT_EQ(fs::read_symlink(other / "dst/link"), "doc.txt");
}

TEST_F(CrossDeviceMoveTest, FailedCopyKeepsTheSourceAndCleansUp) {
    // A socket cannot be copied, so the whole move fails.
    sandbox.writeFile("src/keep.txt", "k");
    // Binding a Unix socket leaves a socket entry in src, which the move cannot copy.
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::string socketPath = work("src/sock");
    // sun_path has a fixed size, so a longer path could not be bound.
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    // address was zero-initialized, so copying without the terminator still leaves the path
    // zero-ended.
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    close(s);

    Failure failure;
    EXPECT_FALSE(ran(platform::moveItem(work("src"), (other / "dst").string()), failure));
    // The failure names the folder being moved, not the socket inside it.
    EXPECT_EQ(failure.path, work("src"));
    EXPECT_EQ(orvtest::readFile(work("src/keep.txt")), "k");
    EXPECT_TRUE(fs::exists(fs::symlink_status(work("src/sock"))));
    // The partial copy at dst must have been removed.
    EXPECT_FALSE(fs::exists(other / "dst"));
}

TEST_F(FileOpsTest, FoldersAndAttributes) {
    Failure failure;
    EXPECT_TRUE(ran(platform::createFolderTree(work("a/b/c")), failure)) << failure.message;
    EXPECT_TRUE(fs::is_directory(work("a/b/c")));
    sandbox.writeFile("plain", "");
    // A path under a regular file cannot become a folder; the failure names the full path asked
    // for.
    EXPECT_FALSE(ran(platform::createFolderTree(work("plain/sub")), failure));
    EXPECT_EQ(failure.path, work("plain/sub"));

    std::string file = sandbox.writeFile("ro.txt", "").string();
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read);
    fs::create_symlink(file, work("ro-link"));
    // Called on the symlink, setNormalAttributes must leave the target's mode unchanged.
    EXPECT_TRUE(ran(platform::setNormalAttributes(work("ro-link")), failure));
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::group_read);
    EXPECT_TRUE(ran(platform::setNormalAttributes(file), failure));
    // Called on the file itself, it adds owner write and keeps the other permission bits.
    EXPECT_EQ(fs::status(file).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

} // namespace
