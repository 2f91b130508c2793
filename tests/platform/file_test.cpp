/*
 * Exercises platform::File and platform::Directory on real files in a sandbox work folder that
 * SetUp creates before each test. File::open must open only regular files. It must refuse a final
 * symlink, a folder, a FIFO or a missing name with a message that carries both the cause and the
 * name, and in CreateNew mode it must refuse any existing name without writing through a dangling
 * link. An open File is driven through positioned reads and writes, truncation, status and
 * hard-link identity. Directory handles must refuse links, empty, dot and slash-bearing names, and
 * keep acting on the folder they opened after it is moved and its old name becomes a link.
 */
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

// Fixture that makes sure the work folder exists before each test; at() turns a bare name into a
// string path inside it, the form that POSIX calls such as mkfifo take.
class FileTest : public orvtest::SandboxTest {
protected:
    void SetUp() override { fs::create_directories(sandbox.work()); }
    std::string at(const std::string& name) const { return (sandbox.work() / name).string(); }
};

TEST_F(FileTest, OpensOnlyPlainFilesAndNeverFollowsAFinalLink) {
    sandbox.writeFile("plain.txt", "data");
    fs::create_symlink(sandbox.work() / "plain.txt", sandbox.work() / "link");
    fs::create_directory(sandbox.work() / "folder");
    // The assertion stops the test here if the FIFO cannot be made, because the "fifo" case below
    // depends on it existing.
    ASSERT_EQ(mkfifo(at("fifo").c_str(), 0600), 0);
    // A FIFO with no writer would hang a blocking open: the open must come back.
    struct Case {
        // Name of the entry under the work folder, also expected to appear in any failure message.
        const char* name;
        bool opens;
        // A fragment that the failure message must contain; unused for the one case that opens.
        const char* says;
    };
    // Five names cover a regular file, a link to that same file, a folder, a FIFO and a name that
    // was never created.
    for (Case c : {Case{"plain.txt", true, ""}, Case{"link", false, "symbolic link"},
                   Case{"folder", false, "not a regular file"}, Case{"fifo", false, "not a regular file"},
                   Case{"missing", false, "No such file"}}) {
        // Both modes are tried, so neither reading nor read-write opening may accept a non-regular
        // target.
        for (OpenMode mode : {OpenMode::Read, OpenMode::ReadWrite}) {
            auto f = File::open(at(c.name), mode);
            // A result counts as opened only when it carries a File and that File reports itself
            // open.
            EXPECT_EQ(f.ok() && f->isOpen(), c.opens) << c.name;
            if (!c.opens) {
                const std::string& message = f.failure().message;
                EXPECT_NE(message.find(c.says), std::string::npos) << c.name << ": " << message;
                // The refusal must name the path it was asked about, not just the cause.
                EXPECT_NE(message.find(c.name), std::string::npos) << message;
            }
        }
    }
    // /dev/null is a device, not a regular file, so it is refused even outside the sandbox.
    EXPECT_FALSE(File::open("/dev/null", OpenMode::Read));
}

// Both a dangling link and an existing file must be refused with std::errc::file_exists.
TEST_F(FileTest, CreateNewRefusesAnyExistingNameAlsoADanglingLink) {
    fs::create_symlink(sandbox.work() / "nowhere", sandbox.work() / "dangling");
    sandbox.writeFile("exists", "old");
    for (const char* name : {"dangling", "exists"}) {
        auto f = File::open(at(name), OpenMode::CreateNew);
        ASSERT_FALSE(f) << name;
        EXPECT_EQ(f.failure().code, std::errc::file_exists) << name;
    }
    // Had CreateNew followed the dangling link, it would have made "nowhere"; the link's target
    // must still not exist.
    EXPECT_FALSE(fs::exists(sandbox.work() / "nowhere"));
    // The refused open must not have truncated the existing file.
    EXPECT_EQ(orvtest::readFile(sandbox.work() / "exists"), "old");
}

TEST_F(FileTest, ReadsWritesTruncatesAndDescribesItself) {
    // Mode 0640 is asked for; the status check below looks only at the owner bits, 0640 & 0700 =
    // 0600.
    auto opened = File::open(at("new.bin"), OpenMode::CreateNew, 0640);
    ASSERT_TRUE(opened) << opened.failure().message;
    File& f = *opened;
    ASSERT_TRUE(f.write("hello world"));
    // Overwrites bytes 6 to 10 of the 11-byte "hello world", giving "hello WORLD" at the same
    // size.
    ASSERT_TRUE(f.writeAt(6, "WORLD", 5));
    char buffer[32] = {};
    // readAt returns how many bytes it read: 11 here, though the buffer holds 32.
    auto got = f.readAt(0, buffer, sizeof buffer);
    ASSERT_TRUE(got);
    EXPECT_EQ(std::string(buffer, *got), "hello WORLD");
    // Asks for 10 bytes from offset 8 when only 3 remain, so readExactAt must fail, and its
    // message must name the file.
    Status shortRead = f.readExactAt(8, buffer, 10);
    ASSERT_FALSE(shortRead);
    EXPECT_NE(shortRead.failure().message.find("new.bin"), std::string::npos) << shortRead.failure().message;
    // Cuts the 11 bytes down to 5, leaving "hello".
    ASSERT_TRUE(f.truncate(5));
    EXPECT_EQ(f.size().valueOr(0), 5u);
    EXPECT_TRUE(f.flush());
    EXPECT_GT(f.freeSpace().valueOr(0), 0u);

    auto status = f.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->linkCount, 1u);
    EXPECT_EQ(status->owner, static_cast<std::uint32_t>(getuid()));
    EXPECT_EQ(status->permissions & 0700, 0600u);
    // A second name for the same file raises the link count that the still-open handle reports
    // from 1 to 2.
    fs::create_hard_link(at("new.bin"), at("second"));
    status = f.status();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->linkCount, 2u);
    // The identity read through the second name must equal the one the open File reports, since
    // both names reach one file.
    auto second = identityOf(at("second"), false);
    ASSERT_TRUE(second);
    EXPECT_EQ(*second, status->identity);
    EXPECT_TRUE(f.close());
    // After close the File no longer reports itself open.
    EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, DirectoryRefusesLinksAndNamesThatLeaveIt) {
    fs::create_directory(sandbox.work() / "real");
    fs::create_symlink(sandbox.work() / "real", sandbox.work() / "alias");
    // Opening a folder by a path whose last part is a symlink is refused, and the message says
    // why.
    auto refused = Directory::open(at("alias"));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.failure().message.find("symbolic link"), std::string::npos)
        << refused.failure().message;
    // With the second argument true, the same link path is accepted.
    EXPECT_TRUE(Directory::open(at("alias"), true));

    auto opened = Directory::open(sandbox.work().string());
    ASSERT_TRUE(opened) << opened.failure().message;
    Directory& work = *opened;
    // A link entry inside an opened Directory is not opened as a folder either.
    EXPECT_FALSE(work.openFolder("alias"));
    // The empty name, dot entries and names with a slash are rejected by openFile, makeFolder and
    // makeSymlink alike, so no call can reach outside the handle's folder.
    for (const char* bad : {"", ".", "..", "a/b", "../x"}) {
        EXPECT_FALSE(work.openFile(bad, OpenMode::CreateNew)) << bad;
        EXPECT_FALSE(work.makeFolder(bad, 0755, true)) << bad;
        EXPECT_FALSE(work.makeSymlink("x", bad)) << bad;
    }
    // A link where a folder is expected is not taken as that folder.
    EXPECT_FALSE(work.makeFolder("alias", 0755, true));
}

TEST_F(FileTest, DirectoryCreatesRenamesAndRemovesRelativeToItsHandle) {
    fs::create_directory(sandbox.work() / "target");
    auto openedTarget = Directory::open(at("target"));
    ASSERT_TRUE(openedTarget);
    Directory& target = *openedTarget;
    // Makes "sub" with mode 0755; the false third argument is used here and true in the refusals
    // above.
    ASSERT_TRUE(target.makeFolder("sub", 0755, false));
    auto openedSub = target.openFolder("sub");
    ASSERT_TRUE(openedSub);
    Directory& sub = *openedSub;
    // The folder is moved away and a link put in its place: the handle still writes into the real one.
    fs::rename(sandbox.work() / "target", sandbox.work() / "moved");
    fs::create_directory(sandbox.work() / "elsewhere");
    // A link now stands at the old name "target" and points at "elsewhere"; anything resolved by
    // path would land there.
    fs::create_symlink(sandbox.work() / "elsewhere", sandbox.work() / "target");

    std::string tempName;
    // The temporary is made through the handle to sub, and its generated name is returned through
    // tempName.
    auto f = sub.createTemporary(".part-", tempName);
    ASSERT_TRUE(f) << f.failure().message;
    // rfind with position 0 succeeds only at the start, so this checks that the name begins with
    // the prefix.
    EXPECT_EQ(tempName.rfind(".part-", 0), 0u);
    // The 6-character prefix must be followed by more than 4 further characters.
    EXPECT_GT(tempName.size(), 10u);
    ASSERT_TRUE(f->write("x"));
    ASSERT_TRUE(f->close());
    Status renamed = sub.rename(tempName, sub, "final.txt", false);
    ASSERT_TRUE(renamed) << renamed.failure().message;
    // The file arrived in the moved folder, reached through the handle.
    EXPECT_TRUE(fs::exists(sandbox.work() / "moved/sub/final.txt"));
    // Nothing was written through the link that replaced the old name.
    EXPECT_TRUE(fs::is_empty(sandbox.work() / "elsewhere"));

    // No replace: an existing name stays.
    auto other = sub.openFile("other.txt", OpenMode::CreateNew);
    ASSERT_TRUE(other);
    // With replace false, the existing final.txt blocks the rename; with true the same rename
    // succeeds.
    EXPECT_FALSE(sub.rename("other.txt", sub, "final.txt", false));
    EXPECT_TRUE(sub.rename("other.txt", sub, "final.txt", true));

    // The link text is the first argument and the entry name the second; readSymlink returns that
    // text unchanged.
    ASSERT_TRUE(sub.makeSymlink("../..", "up"));
    EXPECT_EQ(sub.readSymlink("up").valueOr(""), "../..");
    auto details = sub.details("up");
    ASSERT_TRUE(details);
    // details describes the link itself rather than following it.
    EXPECT_EQ(details->kind, FileKind::Symlink);
    // openFile refuses the link, just as File::open refuses a final link.
    EXPECT_FALSE(sub.openFile("up", OpenMode::Read));
    // removeFile removes the link entry itself.
    EXPECT_TRUE(sub.removeFile("up"));
    EXPECT_TRUE(sub.removeFile("final.txt"));
    // The handle to the moved "target" removes the now-empty sub, which disappears from the moved
    // folder.
    EXPECT_TRUE(target.removeFolder("sub"));
    EXPECT_FALSE(fs::exists(sandbox.work() / "moved/sub"));
}

} // namespace
