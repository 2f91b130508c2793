// On Windows the registry and WIN.INI are the system's own: what the platform
// writes, the Win32 calls read back, and the other way round.
#include "platform/profile.h"
#include "platform/registry.h"

#include "support/sandbox.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

using platform::RegistryHive;
using platform::RegistryKey;

// The key the sandbox moved a hive to, below HKEY_CURRENT_USER.
std::wstring movedKey(const wchar_t* hive, const wchar_t* path) {
    return std::wstring(_wgetenv(L"ORV_REGISTRY_KEY")) + L"\\" + hive + L"\\" + path;
}

using NativeStores = orvtest::SandboxTest;

TEST_F(NativeStores, RegistryValuesAreTheSystemsOwn) {
    ASSERT_NE(_wgetenv(L"ORV_REGISTRY_KEY"), nullptr);
    auto key =
        RegistryKey::create(RegistryHive::CurrentUser, "Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString("Caf\u00E9", "C:\\Tools\\caf\u00E9.exe /min"));

    const std::wstring path =
        movedKey(L"HKEY_CURRENT_USER", L"Software\\Microsoft\\Windows\\CurrentVersion\\Run");
    wchar_t data[256] = {};
    DWORD size = sizeof data, type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Caf\u00E9", RRF_RT_ANY, &type, data, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(std::wstring(data), L"C:\\Tools\\caf\u00E9.exe /min");

    // An expandable value written by someone else reads as stored and stays expandable.
    HKEY raw = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_SET_VALUE, &raw), ERROR_SUCCESS);
    const std::wstring expand = L"%ProgramFiles%\\x.exe";
    RegSetValueExW(raw, L"Expand", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(expand.c_str()),
                   DWORD((expand.size() + 1) * sizeof(wchar_t)));
    const DWORD one = 1;
    RegSetValueExW(raw, L"Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof one);
    RegCloseKey(raw);
    EXPECT_EQ(key->readString("Expand"), "%ProgramFiles%\\x.exe");
    EXPECT_EQ(key->readString("Number"), std::nullopt) << "not a string value";
    ASSERT_TRUE(key->writeString("Expand", "%ProgramFiles%\\y.exe"));
    size = sizeof data;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, path.c_str(), L"Expand", RRF_RT_ANY | RRF_NOEXPAND, &type, data,
                           &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_EXPAND_SZ));
    EXPECT_EQ(key->valueNames(), (std::vector<std::string>{"Caf\u00E9", "Expand", "Number"}));
}

TEST_F(NativeStores, WinIniGoesThroughTheProfileCalls) {
    const wchar_t* file = _wgetenv(L"ORV_WIN_INI");
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(platform::writeProfileString("windows", "load", "C:\\a\\one.exe"));
    platform::flushProfile();
    wchar_t value[128] = {};
    GetPrivateProfileStringW(L"Windows", L"Load", L"", value, 128, file);
    EXPECT_EQ(std::wstring(value), L"C:\\a\\one.exe");

    WritePrivateProfileStringW(L"windows", L"run", L"two.exe", file);
    EXPECT_EQ(platform::readProfileString("Windows", "RUN"), "two.exe");
    EXPECT_TRUE(platform::deleteProfileKey("windows", "run"));
    GetPrivateProfileStringW(L"windows", L"run", L"<none>", value, 128, file);
    EXPECT_EQ(std::wstring(value), L"<none>");
}

// The system's WIN.INI sits in the Windows folder when no test moves it (only
// its place is asked here: the sandbox stays in force for every write).
TEST_F(NativeStores, TheSystemsWinIniIsInTheWindowsFolder) {
    wchar_t folder[MAX_PATH + 1];
    UINT n = GetWindowsDirectoryW(folder, MAX_PATH + 1);
    ASSERT_GT(n, 0u);
    const std::wstring moved = _wgetenv(L"ORV_WIN_INI");
    _wputenv_s(L"ORV_WIN_INI", L"");
    const std::filesystem::path place = platform::winIniPath();
    _wputenv_s(L"ORV_WIN_INI", moved.c_str());
    EXPECT_EQ(place, std::filesystem::path(std::wstring(folder, n)) / L"win.ini");
}

} // namespace
