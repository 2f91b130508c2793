#include "platform/file.h"

#include "support/sandbox.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace platform;
namespace fs = std::filesystem;

namespace {

class FileTest : public orvtest::SandboxTest {
protected:
    void SetUp() override { fs::create_directories(sandbox.work()); }
    std::string at(const std::string& name) const { return (sandbox.work() / name).string(); }
};

TEST_F(FileTest, OpensOnlyPlainFilesAndNeverFollowsAFinalLink) {
    sandbox.writeFile("plain.txt", "data");
    fs::create_symlink(sandbox.work() / "plain.txt", sandbox.work() / "link");
    fs::create_directory(sandbox.work() / "folder");
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    // A FIFO with no writer would hang a blocking open: the open must come back.
    struct Case {
        const char* name;
        bool opens;
        const char* says;
    };
    for (Case c : {Case{"plain.txt", true, ""}, Case{"link", false, "symbolic link"},
                   Case{"folder", false, "not a regular file"}, Case{"fifo", false, "not a regular file"},
                   Case{"missing", false, "No such file"}}) {
        for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
            FileError error;
            File f = File::open(at(c.name), mode, error);
            EXPECT_EQ(f.isOpen(), c.opens) << c.name;
            if (!c.opens) {
                EXPECT_NE(error.message.find(c.says), std::string::npos) << c.name << ": " << error.message;
                EXPECT_NE(error.message.find(c.name), std::string::npos) << error.message;
            }
        }
    }
    FileError error;
    EXPECT_FALSE(File::open("/dev/null", OpenMode::Read, error));
}

TEST_F(FileTest, CreateNewRefusesAnyExistingNameAlsoADanglingLink) {
    fs::create_symlink(sandbox.work() / "nowhere", sandbox.work() / "dangling");
    sandbox.writeFile("exists", "old");
    for (const char* name : {"dangling", "exists"}) {
        FileError error;
        EXPECT_FALSE(File::open(at(name), OpenMode::CreateNew, error)) << name;
        EXPECT_EQ(error.code, std::errc::file_exists) << name;
    }
    EXPECT_FALSE(fs::exists(sandbox.work() / "nowhere"));
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "exists"), "old");
}

TEST_F(FileTest, ReadsWritesTruncatesAndDescribesItself) {
    FileError error;
    File f = File::open(at("new.bin"), OpenMode::CreateNew, error, 0640);
    ASSERT_TRUE(f) << error.message;
    ASSERT_TRUE(f.write("hello world", error));
    ASSERT_TRUE(f.writeAt(6, "WORLD", 5, error));
    char buffer[32] = {};
    auto got = f.readAt(0, buffer, sizeof buffer, error);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "hello WORLD");
    EXPECT_FALSE(f.readExactAt(8, buffer, 10, error));
    ASSERT_TRUE(f.truncate(5, error));
    EXPECT_EQ(f.size(error), 5u);
    EXPECT_TRUE(f.flush(error));
    EXPECT_GT(f.freeSpace(error).value_or(0), 0u);

    FileStatus status;
    ASSERT_TRUE(f.status(status, error));
    EXPECT_EQ(status.linkCount, 1u);
    EXPECT_EQ(status.owner, static_cast<std::uint32_t>(getuid()));
    EXPECT_EQ(status.permissions & 0700, 0600u);
    fs::create_hard_link(at("new.bin"), at("second"));
    ASSERT_TRUE(f.status(status, error));
    EXPECT_EQ(status.linkCount, 2u);
    FileError e2;
    EXPECT_EQ(identityOf(at("second"), false, e2), status.identity);
    EXPECT_TRUE(f.close(error));
    EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, DirectoryRefusesLinksAndNamesThatLeaveIt) {
    fs::create_directory(sandbox.work() / "real");
    fs::create_symlink(sandbox.work() / "real", sandbox.work() / "alias");
    FileError error;
    EXPECT_FALSE(Directory::open(at("alias"), error));
    EXPECT_NE(error.message.find("symbolic link"), std::string::npos) << error.message;
    EXPECT_TRUE(Directory::open(at("alias"), error, true));

    Directory work = Directory::open(sandbox.work().string(), error);
    ASSERT_TRUE(work) << error.message;
    EXPECT_FALSE(work.openFolder("alias", error));
    for (const char* bad : {"", ".", "..", "a/b", "../x"}) {
        FileError e;
        EXPECT_FALSE(work.openFile(bad, OpenMode::CreateNew, e)) << bad;
        EXPECT_FALSE(work.makeFolder(bad, 0755, true, e)) << bad;
        EXPECT_FALSE(work.makeSymlink("x", bad, e)) << bad;
    }
    // A link where a folder is expected is not taken as that folder.
    EXPECT_FALSE(work.makeFolder("alias", 0755, true, error));
}

TEST_F(FileTest, DirectoryCreatesRenamesAndRemovesRelativeToItsHandle) {
    fs::create_directory(sandbox.work() / "target");
    FileError error;
    Directory target = Directory::open(at("target"), error);
    ASSERT_TRUE(target);
    ASSERT_TRUE(target.makeFolder("sub", 0755, false, error));
    Directory sub = target.openFolder("sub", error);
    ASSERT_TRUE(sub);
    // The folder is moved away and a link put in its place: the handle still writes into the real one.
    fs::rename(sandbox.work() / "target", sandbox.work() / "moved");
    fs::create_directory(sandbox.work() / "elsewhere");
    fs::create_symlink(sandbox.work() / "elsewhere", sandbox.work() / "target");

    std::string tempName;
    File f = sub.createTemporary(".part-", tempName, error);
    ASSERT_TRUE(f) << error.message;
    EXPECT_EQ(tempName.rfind(".part-", 0), 0u);
    EXPECT_GT(tempName.size(), 10u);
    ASSERT_TRUE(f.write("x", error));
    ASSERT_TRUE(f.close(error));
    ASSERT_TRUE(sub.rename(tempName, sub, "final.txt", false, error)) << error.message;
    EXPECT_TRUE(fs::exists(sandbox.work() / "moved/sub/final.txt"));
    EXPECT_TRUE(fs::is_empty(sandbox.work() / "elsewhere"));

    // No replace: an existing name stays.
    File other = sub.openFile("other.txt", OpenMode::CreateNew, error);
    ASSERT_TRUE(other);
    EXPECT_FALSE(sub.rename("other.txt", sub, "final.txt", false, error));
    EXPECT_TRUE(sub.rename("other.txt", sub, "final.txt", true, error));

    ASSERT_TRUE(sub.makeSymlink("../..", "up", error));
    EXPECT_EQ(sub.readSymlink("up", error), "../..");
    auto details = sub.details("up", error);
    ASSERT_TRUE(details);
    EXPECT_EQ(details->kind, FileKind::Symlink);
    EXPECT_FALSE(sub.openFile("up", OpenMode::Read, error));
    EXPECT_TRUE(sub.removeFile("up", error));
    EXPECT_TRUE(sub.removeFile("final.txt", error));
    EXPECT_TRUE(target.removeFolder("sub", error)) << error.message;
    EXPECT_FALSE(fs::exists(sandbox.work() / "moved/sub"));
}

} // namespace
