/*
 * Checks the profile store kept as a file in the registry folder: string keys in named sections,
 * read, written and deleted regardless of letter case. Writes keep every line they did not touch.
 * When the file's path cannot be read, writes fail and leave what is there in place.
 */
#include "platform/profile.h"

#include "support/sandbox.h"

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;

using WinIni = orvtest::SandboxTest;

TEST_F(WinIni, LivesInTheRegistryFolder) {
    EXPECT_EQ(platform::winIniPath().parent_path(), sandbox.registryDir());
}

TEST_F(WinIni, ReadsWritesAndDeletesKeysIgnoringCase) {
    EXPECT_EQ(platform::readProfileString("windows", "load"), std::nullopt);
    // The check runs before any write has happened.
    EXPECT_FALSE(fs::exists(platform::winIniPath())) << "a read must not create the file";

    ASSERT_TRUE(platform::writeProfileString("windows", "load", "C:\\a\\one.exe;C:\\b\\two.exe"));
    ASSERT_TRUE(platform::writeProfileString("Windows", "Run", "three.exe"));
    // flushProfile runs between the writes and the reads; afterwards both keys must read back
    // under any spelling of section and key.
    platform::flushProfile();
    EXPECT_EQ(platform::readProfileString("WINDOWS", "LOAD"), "C:\\a\\one.exe;C:\\b\\two.exe");
    EXPECT_EQ(platform::readProfileString("windows", "run"), "three.exe");

    // Writing under another spelling replaces the existing key instead of adding a second one.
    ASSERT_TRUE(platform::writeProfileString("windows", "LOAD", "one.exe"));
    EXPECT_EQ(platform::readProfileString("windows", "load"), "one.exe");

    EXPECT_TRUE(platform::deleteProfileKey("windows", "Load"));
    EXPECT_EQ(platform::readProfileString("windows", "load"), std::nullopt);
    EXPECT_TRUE(platform::deleteProfileKey("windows", "Load")) << "already absent counts as done";
    EXPECT_EQ(platform::readProfileString("windows", "run"), "three.exe");
}

TEST_F(WinIni, KeepsWhatItDidNotWrite) {
    fs::create_directories(sandbox.registryDir());
    // Holds "\r\n" endings, a comment, an empty section and an empty value, all of which must
    // survive a write.
    std::string original = "; for 16-bit app support\r\n[fonts]\r\n[windows]\r\nload=\r\nrun=x.exe\r\n";
    std::ofstream(platform::winIniPath(), std::ios::binary) << original;
    ASSERT_TRUE(platform::writeProfileString("windows", "NoRun", "y.exe"));
    // The new key is added at the end of its section with "\r\n" and in the spelling it was
    // written with; every other byte stays the same.
    EXPECT_EQ(orvtest::readFile(platform::winIniPath()),
              "; for 16-bit app support\r\n[fonts]\r\n[windows]\r\nload=\r\nrun=x.exe\r\nNoRun=y.exe\r\n");
}

TEST_F(WinIni, DeletingAKeyRemovesEveryCopyOfIt) {
    fs::create_directories(sandbox.registryDir());
    // Two keys that differ only in case both count as the same key, so the read finds nothing only
    // if the delete removes both.
    std::ofstream(platform::winIniPath(), std::ios::binary) << "[windows]\nrun=a.exe\nRUN=b.exe\n";
    EXPECT_TRUE(platform::deleteProfileKey("windows", "run"));
    EXPECT_EQ(platform::readProfileString("windows", "run"), std::nullopt);
}

TEST_F(WinIni, AFileItCannotReadIsNeverReplaced) {
    fs::create_directories(platform::winIniPath()); // a folder where the file should be
    EXPECT_FALSE(platform::writeProfileString("windows", "run", "x.exe"));
    EXPECT_TRUE(fs::is_directory(platform::winIniPath()));
}

} // namespace
