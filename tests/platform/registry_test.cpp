// The registry as every caller sees it, the emulated store here and the real
// registry on Windows (moved below HKCU\\Software\\VerlaneTest by the sandbox).
#include "platform/registry.h"

#include "support/sandbox.h"

#include <filesystem>

namespace {
namespace fs = std::filesystem;
using platform::RegistryHive;
using platform::RegistryKey;

// The Run key path, written with backslashes, used as the sample key.
const char* const kRun = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

using Registry = orvtest::SandboxTest;

TEST_F(Registry, OpeningAMissingKeyWithoutCreateFailsAndWritesNothing) {
    // Neither opening nor deleting a missing key may create anything, not even the store file.
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(platform::deleteRegistryKey(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(fs::exists(platform::registryStorePath()));

    ASSERT_TRUE(RegistryKey::create(RegistryHive::CurrentUser, kRun));
    EXPECT_TRUE(RegistryKey::open(RegistryHive::CurrentUser, kRun));
    EXPECT_FALSE(RegistryKey::open(RegistryHive::LocalMachine, kRun)) << "hives are separate";
    // Creating a deep key also creates each key on the way down, so a parent opens as well.
    EXPECT_TRUE(RegistryKey::open(RegistryHive::CurrentUser, "Software\\Microsoft")) << "a parent exists";
}

TEST_F(Registry, StringValuesRoundTrip) {
    // Names and values hold quotes, backslashes, line breaks and non-ASCII text; the empty name is
    // the key's default value.
    const std::vector<std::pair<std::string, std::string>> values = {
        {"Plain", "C:\\Program Files\\App\\app.exe"},
        {"Quoted", "\"C:\\x y\\a.exe\" /min"},
        {"Na\"me\\", "v"},
        {"Empty", ""},
        {"Lines", "a\nb\r\nc"},
        {"Unicode \u00E9", "\u65E5\u672C.exe"},
        {"", "default"},
    };
    auto key = RegistryKey::create(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(key);
    for (const auto& [name, value] : values)
        ASSERT_TRUE(key->writeString(name, value)) << name;
    auto again = RegistryKey::open(RegistryHive::LocalMachine, kRun);
    ASSERT_TRUE(again);
    // Seven writes must give seven values, so none of these names, the empty one included, may
    // merge with another.
    EXPECT_EQ(again->valueCount(), values.size());
    for (const auto& [name, value] : values)
        EXPECT_EQ(again->readString(name), value) << name;
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, kRun)) << "hives are separate";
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
    EXPECT_EQ(key->valueCount(), 1u) << "one value under either spelling";
    EXPECT_EQ(key->readString("updater"), "v.exe");
    EXPECT_TRUE(key->deleteValue("updater"));
    EXPECT_EQ(key->valueCount(), 0u);
    EXPECT_FALSE(key->deleteValue("updater")) << "nothing left to delete";
}

TEST_F(Registry, DeletingKeys) {
    // A key named as the Run path plus "-", given one value, so that deleting a key that holds
    // values is tested on its own.
    auto run = RegistryKey::create(RegistryHive::CurrentUser, std::string(kRun) + "-");
    ASSERT_TRUE(run && run->writeString("a", "a.exe"));
    ASSERT_TRUE(RegistryKey::create(RegistryHive::CurrentUser, "Software\\Parent\\Child"));

    // A key that still has a subkey cannot be deleted, even though it holds no values itself.
    EXPECT_FALSE(platform::deleteRegistryKey(RegistryHive::CurrentUser, "Software\\Parent"))
        << "has a subkey";
    EXPECT_TRUE(platform::deleteRegistryKey(RegistryHive::CurrentUser, "software\\parent\\child"));
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, "Software\\Parent\\Child"));

    EXPECT_TRUE(platform::deleteRegistryKey(RegistryHive::CurrentUser, std::string(kRun) + "-"));
    // The handle opened before the deletion still works but sees no values and refuses writes, and
    // the key can no longer be opened.
    EXPECT_EQ(run->valueCount(), 0u);
    EXPECT_FALSE(run->writeString("b", "b.exe")) << "a deleted key takes no new values";
    EXPECT_FALSE(RegistryKey::open(RegistryHive::CurrentUser, std::string(kRun) + "-"));
}

} // namespace
