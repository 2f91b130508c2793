#pragma once
// WIN.INI: on Windows the real one through the profile calls (win32/profile.cpp);
// here the emulated WIN.INI ("win.ini" in the registry folder) and its profile-string
// calls. Every call reads the file afresh and every change is written at once,
// atomically, so there is no cached copy to go stale.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Where the emulated WIN.INI lives.
std::filesystem::path winIniPath();

// The value of key in section (names compare ignoring case); nullopt when absent.
std::optional<std::string> readProfileString(std::string_view section, std::string_view key);

// Sets key in section, adding either as needed. False when the file could not be written
// (or could not be read: a file we cannot read is never replaced).
bool writeProfileString(std::string_view section, std::string_view key, std::string_view value);

// Removes key from section. True when it is absent afterwards.
bool deleteProfileKey(std::string_view section, std::string_view key);

// Makes later reads see the file as it is on disk. Reads never cache here, so
// this only keeps callers that flush before reading portable.
void flushProfile();

} // namespace platform
