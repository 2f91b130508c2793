#pragma once
// Internal to the platform layer: the small text stores (emulated registry,
// WIN.INI) read and write their whole file through these.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform::store {

// Reads the store. A missing file reads as empty; a file that exists but cannot
// be read fails, so that no later write replaces what could not be seen.
bool read(const std::filesystem::path& path, std::string& text);

// Writes the store atomically, creating its folder when needed.
bool write(const std::filesystem::path& path, std::string_view text);

} // namespace platform::store
