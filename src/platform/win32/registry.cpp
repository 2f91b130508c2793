// The real registry. $ORV_REGISTRY_KEY (a key path below HKEY_CURRENT_USER) moves
// both hives below that key, so tests never touch the machine's Run keys and
// two tests never share one.
#include "platform/registry.h"

#include "platform/registry_file.h"
#include "platform/win32/nt_calls.h"

#include <cwchar>

namespace platform {

using win32::fromWide;
using win32::toWide;

namespace {

// The key path without empty parts.
std::wstring cleanPath(std::string_view path) {
    return toWide(regfile::cleanKeyPath(path));
}

// The hive's root and the prefix below it that a test's redirection adds.
HKEY rootOf(RegistryHive hive, std::wstring& prefix) {
    const wchar_t* moved = _wgetenv(L"ORV_REGISTRY_KEY");
    if (moved && *moved) {
        prefix = std::wstring(moved) +
                 (hive == RegistryHive::LocalMachine ? L"\\HKEY_LOCAL_MACHINE" : L"\\HKEY_CURRENT_USER");
        return HKEY_CURRENT_USER;
    }
    prefix.clear();
    return hive == RegistryHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

std::wstring fullPath(RegistryHive hive, std::string_view path, HKEY& root) {
    std::wstring prefix;
    root = rootOf(hive, prefix);
    std::wstring clean = cleanPath(path);
    if (prefix.empty()) return clean;
    return clean.empty() ? prefix : prefix + L"\\" + clean;
}

// An open key, closed on every way out.
struct OpenKey {
    HKEY key = nullptr;
    LSTATUS status = ERROR_FILE_NOT_FOUND;
    OpenKey(RegistryHive hive, std::string_view path, REGSAM access) {
        HKEY root;
        std::wstring full = fullPath(hive, path, root);
        status = RegOpenKeyExW(root, full.c_str(), 0, access, &key);
        if (status != ERROR_SUCCESS) key = nullptr;
    }
    ~OpenKey() {
        if (key) RegCloseKey(key);
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    explicit operator bool() const { return key != nullptr; }
};

} // namespace

std::filesystem::path registryStorePath() {
    return {}; // the real registry is no file of ours
}

std::optional<RegistryKey> RegistryKey::open(RegistryHive hive, std::string_view path) {
    OpenKey key(hive, path, KEY_READ);
    if (!key) return std::nullopt;
    return RegistryKey(hive, fromWide(cleanPath(path)));
}

std::optional<RegistryKey> RegistryKey::create(RegistryHive hive, std::string_view path) {
    HKEY root;
    std::wstring full = fullPath(hive, path, root);
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, full.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE,
                        nullptr, &key, nullptr) != ERROR_SUCCESS)
        return std::nullopt;
    RegCloseKey(key);
    return RegistryKey(hive, fromWide(cleanPath(path)));
}

std::vector<std::string> RegistryKey::valueNames() const {
    std::vector<std::string> out;
    OpenKey key(hive_, path_, KEY_QUERY_VALUE);
    if (!key) return out;
    DWORD count = 0, longest = 0;
    if (RegQueryInfoKeyW(key.key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, &longest,
                         nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return out;
    std::wstring name(longest + 1, L'\0');
    for (DWORD i = 0;; ++i) {
        DWORD length = static_cast<DWORD>(name.size());
        LSTATUS status = RegEnumValueW(key.key, i, name.data(), &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) { // a value added since the count
            name.resize(name.size() * 2);
            --i;
            continue;
        }
        if (status != ERROR_SUCCESS) break;
        out.push_back(fromWide(std::wstring_view(name.data(), length)));
    }
    return out;
}

std::size_t RegistryKey::valueCount() const {
    return valueNames().size();
}

std::optional<std::string> RegistryKey::readString(std::string_view name) const {
    OpenKey key(hive_, path_, KEY_QUERY_VALUE);
    if (!key) return std::nullopt;
    const std::wstring wname = toWide(name);
    for (int attempt = 0; attempt < 4; ++attempt) { // the value may grow between the two calls
        DWORD type = 0, bytes = 0;
        if (RegQueryValueExW(key.key, wname.c_str(), nullptr, &type, nullptr, &bytes) != ERROR_SUCCESS)
            return std::nullopt;
        // The command as stored: an expandable string keeps its %VARIABLES%.
        if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
        std::wstring data(bytes / sizeof(wchar_t) + 1, L'\0');
        DWORD size = static_cast<DWORD>(data.size() * sizeof(wchar_t));
        LSTATUS status = RegQueryValueExW(key.key, wname.c_str(), nullptr, &type,
                                          reinterpret_cast<BYTE*>(data.data()), &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return std::nullopt;
        data.resize(size / sizeof(wchar_t));
        // Stored data need not end in a NUL, and may hold more than one.
        data.resize(std::wcslen(data.c_str()));
        return fromWide(data);
    }
    return std::nullopt;
}

bool RegistryKey::writeString(std::string_view name, std::string_view value) {
    OpenKey key(hive_, path_, KEY_QUERY_VALUE | KEY_SET_VALUE);
    if (!key) return false;
    const std::wstring wname = toWide(name), data = toWide(value);
    // An expandable value stays expandable when its text changes.
    DWORD type = REG_SZ;
    DWORD old = 0;
    if (RegQueryValueExW(key.key, wname.c_str(), nullptr, &old, nullptr, nullptr) == ERROR_SUCCESS &&
        old == REG_EXPAND_SZ)
        type = REG_EXPAND_SZ;
    return RegSetValueExW(key.key, wname.c_str(), 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                          static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryKey::deleteValue(std::string_view name) {
    OpenKey key(hive_, path_, KEY_SET_VALUE);
    return key && RegDeleteValueW(key.key, toWide(name).c_str()) == ERROR_SUCCESS;
}

bool deleteRegistryKey(RegistryHive hive, std::string_view path) {
    if (cleanPath(path).empty()) return false; // a hive itself cannot be deleted
    HKEY root;
    std::wstring full = fullPath(hive, path, root);
    // RegDeleteKeyW refuses a key that still has subkeys, as the emulated store does.
    return RegDeleteKeyW(root, full.c_str()) == ERROR_SUCCESS;
}

} // namespace platform
