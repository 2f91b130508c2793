// The emulated registry's file: its form, what it keeps and what it refuses.
#include "platform/registry.h"

#include "support/sandbox.h"

#include <filesystem>
#include <fstream>

namespace {
namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

// The Run key path, written with the registry's backslash separators and used as the sample key.
const char* const kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

// Creates the store's folder, then writes the text byte for byte in binary mode, so "\r\n" endings
// reach the parser exactly as given.
void writeStore(const std::string& text) {
    fs::create_directories(platform::registryStorePath().parent_path());
    std::ofstream(platform::registryStorePath(), std::ios::binary) << text;
}

using Registry = orvtest::SandboxTest;

TEST_F(Registry, StringValuesRoundTripThroughTheFile) {
    // Each value as the caller gives it, and how its line must look in the file.
    struct Case {
        std::string name, value, line;
    };
    // In the file, quotes and backslashes get a backslash escape, a newline becomes "\n" and a
    // carriage return "\r", non-ASCII text stays raw UTF-8, and the empty name is written as "@".
    const std::vector<Case> cases = {
        {"Plain", "C:\\Program Files\\App\\app.exe", R"("Plain"="C:\\Program Files\\App\\app.exe")"},
        {"Quoted", "\"C:\\x y\\a.exe\" /min", R"("Quoted"="\"C:\\x y\\a.exe\" /min")"},
        {"Na\"me\\", "v", R"("Na\"me\\"="v")"},
        {"Empty", "", R"("Empty"="")"},
        {"Lines", "a\nb\r\nc", R"("Lines"="a\nb\r\nc")"},
        {"Unicode \u00E9", "\u65E5\u672C.exe", "\"Unicode \u00E9\"=\"\u65E5\u672C.exe\""},
        {"", "default", R"(@="default")"},
    };
    // create makes the key and all its parents; every write must already be on disk, because the
    // checks below read the file directly.
    auto key = RegistryKey::create(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(key);
    for (const Case& c : cases)
        ASSERT_TRUE(key->writeString(c.name, c.value)) << c.name;

    std::string file = orvtest::readFile(platform::registryStorePath());
    // The file starts with the REGEDIT4 line and names the key in brackets under its full hive
    // name.
    EXPECT_EQ(file.rfind("REGEDIT4\n", 0), 0u);
    EXPECT_NE(file.find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run]\n"),
              std::string::npos);
    auto again = RegistryKey::open(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->valueCount(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Wrapping the expected line in "\n" makes it match only a whole line, so a line ending in
        // "\r\n" or two values run together would fail.
        EXPECT_NE(file.find("\n" + cases[i].line + "\n"), std::string::npos) << cases[i].line;
        // valueNames keeps the order the values were written in, the empty name included.
        EXPECT_EQ(again->valueNames()[i], cases[i].name);
        EXPECT_EQ(again->readString(cases[i].name), cases[i].value) << cases[i].name;
    }
}

// A key lives only while it holds values or subkeys: the file has no empty keys.
TEST_F(Registry, AKeyWithoutValuesOrSubkeysIsGone) {
    // Creating Child also creates Parent; deleting Child (named in lowercase) leaves Parent with
    // nothing in it, so Parent disappears as well.
    ASSERT_TRUE(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Parent\\Child"));
    EXPECT_TRUE(platform::deleteRegistryKey(RegistryHive::CurrentUser, "software\\parent\\child"));
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, "Software\\Parent"));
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
    // Only lines of the form "name"=... under a readable key header become values. The garbage
    // before the key, the line whose quoted name has no "=" after it, the non-text line and the
    // unclosed header add nothing. The dword and the two-line hex value are listed by name.
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"Good", "Number", "Binary", "Also good"}));
    EXPECT_EQ(key->readString("Good"), "good.exe");
    EXPECT_EQ(key->readString("Also good"), "also.exe");
    // A value that exists but is not stored as a string reads as nullopt.
    EXPECT_EQ(key->readString("Number"), std::nullopt) << "not a string value";
    EXPECT_EQ(orvtest::readFile(platform::registryStorePath()), damaged) << "reading must not rewrite";

    // A write rewrites the file but carries along every line it could not use. The hex value is
    // matched with "\n" after its backslash, so lines read with "\r\n" come back ending in "\n".
    ASSERT_TRUE(key->writeString("New", "new.exe"));
    std::string after = orvtest::readFile(platform::registryStorePath());
    for (const char* kept :
         {"garbage before any key", "\"Number\"=dword:00000001", "\"Binary\"=hex:01,02,\\\n  03,04",
          "\"Unterminated=\"x", "\x01\x02\xFF\xFE not a line", "\"New\"=\"new.exe\""})
        EXPECT_NE(after.find(kept), std::string::npos) << kept;
    // A fresh open must still find the earlier value after the rewrite.
    EXPECT_EQ(RegistryKey::open(RegistryHive::CurrentUser, kRun)->readString("Good"), "good.exe");
}

TEST_F(Registry, ReadsAnExportWithDefaultValuesAndMergesRepeatedKeys) {
    // An exported file with "\r\n" endings and blank lines. The second header names the same key
    // in other letter case, so both sections merge into one key holding "", "x" and "y" in file
    // order.
    writeStore("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\Software\\A]\r\n@=\"default\"\r\n\"x\"=\"1\"\r\n\r\n"
               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\a]\r\n\"y\"=\"2\"\r\n");
    auto key = RegistryKey::open(RegistryHive::LocalMachine, "Software\\A");
    ASSERT_TRUE(key);
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"", "x", "y"}));
    EXPECT_EQ(key->readString(""), "default");
}

TEST_F(Registry, AStoreItCannotReadIsNeverReplaced) {
    // A folder at the store path cannot be read as a store, so create fails and leaves the folder
    // in place rather than writing a file over it.
    fs::create_directories(platform::registryStorePath()); // a folder where the file should be
    EXPECT_FALSE(RegistryKey::create(RegistryHive::CurrentUser, kRun));
    EXPECT_TRUE(fs::is_directory(platform::registryStorePath()));
}

} // namespace
