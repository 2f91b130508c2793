#pragma once
// The registry: on Windows the real one (win32/registry.cpp); here an emulated
// one: keys and string values of HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER, kept in one REGEDIT4 text file ("registry.reg") in the
// registry folder. Key paths use "\" between their parts; key and value names
// compare ignoring ASCII case. Every change reads the file, changes it and
// writes it back atomically; reading never writes. Lines of the file that are
// not understood (a damaged file, value types other than strings) are kept
// through later writes.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class RegistryHive {
    LocalMachine, // HKEY_LOCAL_MACHINE
    CurrentUser,  // HKEY_CURRENT_USER
};

// An open key: a hive and a path. It names the key; it holds no copy of it, so
// a key deleted after opening reads as empty and refuses changes.
class RegistryKey {
public:
    // Opens an existing key (a key whose subkeys exist exists too); nullopt when missing.
    static std::optional<RegistryKey> open(RegistryHive hive, std::string_view path);
    // Opens the key, creating it when missing; nullopt when the store cannot be written.
    static std::optional<RegistryKey> create(RegistryHive hive, std::string_view path);

    RegistryHive hive() const { return hive_; }
    const std::string& path() const { return path_; }

    // Value names in stored order; values of every type are listed ("" is the default value).
    std::vector<std::string> valueNames() const;
    std::size_t valueCount() const;
    // The data of a string value; nullopt when missing or not a string value.
    std::optional<std::string> readString(std::string_view name) const;
    // Sets a string value (replacing a value of any type). False when the key is gone or the write failed.
    bool writeString(std::string_view name, std::string_view value);
    // Removes a value. False when it was not there or the write failed.
    bool deleteValue(std::string_view name);

private:
    RegistryKey(RegistryHive hive, std::string path) : hive_(hive), path_(std::move(path)) {}
    RegistryHive hive_;
    std::string path_;
};

// Deletes a key with its values. False when it is missing, still has subkeys
// (as the system call refuses too), or the write failed.
bool deleteRegistryKey(RegistryHive hive, std::string_view path);

// The store file.
std::filesystem::path registryStorePath();

} // namespace platform
