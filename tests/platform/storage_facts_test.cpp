// Storage facts: the mount table as the kernel writes it, which mount holds a
// path, what each file system means for overwriting, and a look at real files.
#include "platform/posix/mount_table.h"
#include "platform/storage_facts.h"
#include "support/sandbox.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <gtest/gtest.h>

namespace {

using platform::StorageCaveat;
namespace mounts = platform::mounts;

// Text in the kernel's /proc/self/mountinfo layout: mount and parent IDs, major:minor, root within
// the source, mount point, options, optional fields, a lone "-", then file system type, source and
// super options. The last line has none of this shape, so the seven lines should give six entries.
const char* kMountInfo =
    "21 27 0:20 / /proc rw,relatime - proc proc rw\n"
    "27 1 254:0 / / rw,relatime shared:1 - ext4 /dev/vda rw\n"
    "30 27 0:45 / /home rw shared:5 master:2 - btrfs /dev/nvme0n1p2 rw,ssd,subvol=/home\n"
    "31 30 0:46 / /home/me/My\\040Disk rw - fuse.sshfs me@host:/srv rw\n"
    "32 27 0:47 / /mnt/share rw - nfs4 server:/export rw\n"
    "33 27 254:0 /srv /srv/bind rw - ext4 /dev/vda rw\n"
    "bad line\n";

TEST(MountTable, ParsesFieldsAndEscapesAndSkipsBadLines) {
    const auto table = mounts::parseMountInfo(kMountInfo);
    // Six, not seven: the final "bad line" is dropped rather than failing the whole parse.
    ASSERT_EQ(table.size(), 6u);
    // Entry 1 is the root mount, so its 254:0 is split at the colon into major 254 and minor 0.
    EXPECT_EQ(table[1].major, 254u);
    EXPECT_EQ(table[1].minor, 0u);
    EXPECT_EQ(table[1].fileSystem, "ext4");
    EXPECT_EQ(table[2].source, "/dev/nvme0n1p2"); // optional fields before "-" are skipped
    // The kernel writes a space in a mount point as the octal escape \040, and the parser turns it
    // back into a space.
    EXPECT_EQ(table[3].mountPoint, "/home/me/My Disk");
    EXPECT_EQ(table[3].fileSystem, "fuse.sshfs");
}

TEST(MountTable, TheInnermostMountHoldingThePathWins) {
    const auto table = mounts::parseMountInfo(kMountInfo);
    struct Case {
        unsigned major, minor;
        std::string path;
        std::string mountPoint;
    };
    // Device numbers alone do not pick the mount. 0:99 matches no entry, and 0:46 also matches the
    // sshfs mount, yet both cases resolve by path. /srv/bind and / share 254:0, and for a path
    // under /srv/bind the deeper mount wins.
    const Case cases[] = {
        {254, 0, "/etc/passwd", "/"},
        {0, 99, "/home/me/notes.txt", "/home"}, // a btrfs subvolume has its own device number
        {0, 46, "/home/me/My Disk/a.txt", "/home/me/My Disk"},
        {0, 46, "/home/me/My Diskette", "/home"}, // a prefix of a name is not a folder
        {0, 47, "/mnt/share/x", "/mnt/share"},
        {254, 0, "/srv/bind/y", "/srv/bind"},
    };
    for (const auto& c : cases) {
        const auto* entry = mounts::mountOf(table, c.major, c.minor, c.path);
        ASSERT_NE(entry, nullptr) << c.path;
        EXPECT_EQ(entry->mountPoint, c.mountPoint) << c.path;
    }
    // An empty table has nothing that holds the path, so the result is null rather than some
    // default entry.
    EXPECT_EQ(mounts::mountOf({}, 1, 2, "/x"), nullptr);
}

TEST(MountTable, VolumesToBrowseComeFromDevicesAndServersOnly) {
    // Seven more mounts are appended to the base table, and the last one repeats 8:17 at
    // /media/me/USB.
    auto table = mounts::parseMountInfo(std::string(kMountInfo) +
                                        "40 27 7:1 / /snap/core/1 ro - squashfs /dev/loop1 ro\n"
                                        "41 27 7:2 / /media/stick rw - vfat /dev/loop2 rw\n"
                                        "42 27 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
                                        "43 27 8:17 / /media/me/USB rw - exfat /dev/sdb1 rw\n"
                                        "44 27 0:50 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                                        "45 27 0:51 / /mnt/win rw - cifs //server/share rw\n"
                                        "46 27 8:17 / /media/me/USB rw - exfat /dev/sdb1 rw\n");
    // The expected list keeps table order and names /media/me/USB once. /proc, /, /snap/core/1,
    // /media/stick, /boot/efi and /run/user/1000 are all left out.
    EXPECT_EQ(mounts::browsableVolumes(table),
              (std::vector<std::string>{"/home", "/home/me/My Disk", "/mnt/share", "/srv/bind",
                                        "/media/me/USB", "/mnt/win"}));
}

TEST(StorageCaveats, FollowFromFileSystemAndDevice) {
    using V = std::vector<StorageCaveat>;
    struct Case {
        const char* fs;
        std::optional<bool> rotational;
        V expected;
    };
    // Only a known false rotational flag adds SolidState, while true and unknown add nothing. The
    // vectors are compared in order, so CopyOnWrite comes before SolidState and Network before
    // UserSpace.
    const Case cases[] = {
        {"ext4", true, {}},
        {"ext4", std::nullopt, {}},
        {"xfs", false, {StorageCaveat::SolidState}},
        {"btrfs", false, {StorageCaveat::CopyOnWrite, StorageCaveat::SolidState}},
        {"zfs", std::nullopt, {StorageCaveat::CopyOnWrite}},
        {"bcachefs", true, {StorageCaveat::CopyOnWrite}},
        {"overlay", std::nullopt, {StorageCaveat::Layered}},
        {"nfs4", std::nullopt, {StorageCaveat::Network}},
        {"cifs", std::nullopt, {StorageCaveat::Network}},
        {"fuse.sshfs", std::nullopt, {StorageCaveat::Network, StorageCaveat::UserSpace}},
        {"fuseblk", true, {StorageCaveat::UserSpace}},
        {"fusectl", std::nullopt, {}}, // not a FUSE mount, only named like one
        {"tmpfs", std::nullopt, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::caveatsFor(c.fs, c.rotational), c.expected) << c.fs;
}

TEST(StorageCaveats, EachHasASentenceNamingTheStorage) {
    // The fields are given by position: file system btrfs, mount point /home, the device path,
    // rotational false and no caveats.
    platform::StorageFacts facts{"btrfs", "/home", "/dev/nvme0n1p2", false, {}};
    for (auto caveat : {StorageCaveat::CopyOnWrite, StorageCaveat::Layered, StorageCaveat::SolidState,
                        StorageCaveat::Network, StorageCaveat::UserSpace}) {
        const std::string text = platform::describeCaveat(caveat, facts);
        EXPECT_FALSE(text.empty());
        // Each sentence must name the storage by its file system or by its device path, whichever
        // wording the text uses.
        EXPECT_TRUE(text.find("btrfs") != std::string::npos ||
                    text.find("/dev/nvme0n1p2") != std::string::npos)
            << text;
    }
}

class StorageFactsTest : public orvtest::SandboxTest {};

// This runs against whatever file system holds the sandbox. It checks only that the facts are
// filled in and that the caveats agree with caveatsFor on the same inputs.
TEST_F(StorageFactsTest, RealFileGetsTheTypeTheKernelReports) {
    const auto file = sandbox.writeFile("a.txt", "x");
    const auto facts = platform::storageFacts(file);
    ASSERT_TRUE(facts) << facts.failure().message;
    EXPECT_FALSE(facts->fileSystem.empty());
    EXPECT_FALSE(facts->mountPoint.empty());
    EXPECT_EQ(facts->caveats, platform::caveatsFor(facts->fileSystem, facts->rotational));
    // A symlink is looked at itself, and a dangling one still has a place.
    std::filesystem::create_symlink(sandbox.work() / "nowhere", sandbox.work() / "link");
    EXPECT_TRUE(platform::storageFacts(sandbox.work() / "link"));
    // A path with nothing at it, neither link nor file, fails with no_such_file_or_directory
    // instead of yielding empty facts.
    const auto missing = platform::storageFacts(sandbox.work() / "missing");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.failure().code, std::errc::no_such_file_or_directory);
}

// tmpfs lives in memory, so no device can report rotation and the flag stays unset. The test is
// skipped where /dev/shm is absent.
TEST_F(StorageFactsTest, MemoryFileSystemHasNoDevice) {
    if (!std::filesystem::is_directory("/dev/shm")) GTEST_SKIP() << "no /dev/shm here";
    const auto facts = platform::storageFacts("/dev/shm");
    ASSERT_TRUE(facts) << facts.failure().message;
    EXPECT_EQ(facts->fileSystem, "tmpfs");
    EXPECT_FALSE(facts->rotational.has_value());
}

} // namespace
