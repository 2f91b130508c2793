#include "platform/registry.h"

#include "support/sandbox.h"

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

const char* const kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

void writeStore(const std::string& text) {
    fs::create_directories(platform::registryStorePath().parent_path());
    std::ofstream(platform::registryStorePath(), std::ios::binary) << text;
}

using Registry = orvtest::SandboxTest;

TEST_F(Registry, OpeningAMissingKeyWithoutCreateFailsAndWritesNothing) {
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(platform::deleteRegistryKey(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(fs::exists(platform::registryStorePath()));

    ASSERT_TRUE(RegistryKey::create(RegistryHive::CurrentUser, kRun));
    EXPECT_TRUE(RegistryKey::open(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(RegistryKey::open(RegistryHive::LocalMachine, kRun)) << "hives are separate";
    EXPECT_TRUE(RegistryKey::open(RegistryHive::CurrentUser, "Software\\Microsoft")) << "a parent exists";
}

TEST_F(Registry, StringValuesRoundTripThroughTheFile) {
    // Each value as the caller gives it, and how its line must look in the file.
    struct Case {
        std::string name, value, line;
    };
    const std::vector<Case> cases = {
        {"Plain", "C:\\Program Files\\App\\app.exe", R"("Plain"="C:\\Program Files\\App\\app.exe")"},
        {"Quoted", "\"C:\\x y\\a.exe\" /min", R"("Quoted"="\"C:\\x y\\a.exe\" /min")"},
        {"Na\"me\\", "v", R"("Na\"me\\"="v")"},
        {"Empty", "", R"("Empty"="")"},
        {"Lines", "a\nb\r\nc", R"("Lines"="a\nb\r\nc")"},
        {"Unicode \u00E9", "\u65E5\u672C.exe", "\"Unicode \u00E9\"=\"\u65E5\u672C.exe\""},
        {"", "default", R"(@="default")"},
    };
    auto key = RegistryKey::create(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(key);
    for (const Case& c : cases)
        ASSERT_TRUE(key->writeString(c.name, c.value)) << c.name;

    std::string file = orvtest::readFile(platform::registryStorePath());
    EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"),
              std::string::npos);
    auto again = RegistryKey::open(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_NE(file.find("\n" + cases[i].line + "\n"), std::string::npos) << cases[i].line;
        EXPECT_EQ(again->valueNames()[i], cases[i].name);
        EXPECT_EQ(again->readString(cases[i].name), cases[i].value) << cases[i].name;
    }
}

TEST_F(Registry, KeyAndValueNamesIgnoreCase) {
    ASSERT_TRUE(
        RegistryKey::create(RegistryHive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run"));
    auto key =
        RegistryKey::open(RegistryHive::CurrentUser, "SOFTWARE\\microsoft\\windows\\currentversion\\RUN\\");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString("Updater", "u.exe"));
    EXPECT_EQ(key->readString("UPDATER"), "u.exe");
    ASSERT_TRUE(key->writeString("UPDATER", "v.exe"));
    EXPECT_EQ(key->valueNames(), std::vector<std::string>{"UPDATER"});
    EXPECT_TRUE(key->deleteValue("updater"));
    EXPECT_EQ(key->valueCount(), 0u);
    EXPECT_FALSE(key->deleteValue("updater")) << "nothing left to delete";
}

TEST_F(Registry, DeletingKeys) {
    auto run = RegistryKey::create(RegistryHive::CurrentUser, std::string(kRun) + "-");
    ASSERT_TRUE(run && run->writeString("a", "a.exe"));
    ASSERT_TRUE(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Parent\\Child"));

    EXPECT_FALSE(platform::deleteRegistryKey(RegistryHive::CurrentUser, "Software\\Parent"))
        << "has a subkey";
    EXPECT_TRUE(platform::deleteRegistryKey(RegistryHive::CurrentUser, "software\\parent\\child"));
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, "Software\\Parent"));

    EXPECT_TRUE(platform::deleteRegistryKey(RegistryHive::CurrentUser, std::string(kRun) + "-"));
    EXPECT_EQ(run->valueCount(), 0u);
    EXPECT_FALSE(run->writeString("b", "b.exe")) << "a deleted key takes no new values";
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRun) + "-"));
}

TEST_F(Registry, ADamagedFileReadsAsFarAsItCanAndKeepsTheRest) {
    const std::string damaged = "garbage before any key\n"
                                "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n"
                                "\"Good\"=\"good.exe\"\r\n"
                                "\"Number\"=dword:00000001\r\n"
                                "\"Binary\"=hex:01,02,\\\r\n"
                                "  03,04\r\n"
                                "\"Unterminated=\"x\r\n"
                                "\x01\x02\xFF\xFE not a line\r\n"
                                "\"Also good\"=\"also.exe\"\r\n"
                                "[HKEY_CURRENT_USER\\Software\\Broken\r\n";
    writeStore(damaged);
    auto key = RegistryKey::open(RegistryHive::CurrentUser, kRun);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"Good", "Number", "Binary", "Also good"}));
    EXPECT_EQ(key->readString("Good"), "good.exe");
    EXPECT_EQ(key->readString("Also good"), "also.exe");
    EXPECT_EQ(key->readString("Number"), std::nullopt) << "not a string value";
    EXPECT_EQ(orvtest::readFile(platform::registryStorePath()), damaged) << "reading must not rewrite";

    ASSERT_TRUE(key->writeString("New", "new.exe"));
    std::string after = orvtest::readFile(platform::registryStorePath());
    for (const char* kept :
         {"garbage before any key", "\"Number\"=dword:00000001", "\"Binary\"=hex:01,02,\\\n  03,04",
          "\"Unterminated=\"x", "\x01\x02\xFF\xFE not a line", "\"New\"=\"new.exe\""})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    EXPECT_EQ(RegistryKey::open(RegistryHive::CurrentUser, kRun)->readString("Good"), "good.exe");
}

TEST_F(Registry, ReadsAnExportWithDefaultValuesAndMergesRepeatedKeys) {
    writeStore("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n@=\"default\"\r\n\"x\"=\"1\"\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\a]\r\n\"y\"=\"2\"\r\n");
    auto key = RegistryKey::open(RegistryHive::LocalMachine, "Software\\A");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"", "x", "y"}));
    EXPECT_EQ(key->readString(""), "default");
}

TEST_F(Registry, AStoreItCannotReadIsNeverReplaced) {
    fs::create_directories(platform::registryStorePath()); // a folder where the file should be
    EXPECT_FALSE(RegistryKey::create(RegistryHive::CurrentUser, kRun));
    EXPECT_TRUE(fs::is_directory(platform::registryStorePath()));
}

} // namespace
