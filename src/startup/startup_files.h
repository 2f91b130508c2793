#pragma once
// Small file helpers of the Startup Manager's engine: reading a startup file's
// text safely (regular files only, bounded size) and writing one atomically.
#include <filesystem>
#include <optional>
#include <string>

namespace startup {

// The text of a regular file (a symlink to one is followed); nullopt for
// folders, devices, pipes, unreadable or oversized files.
std::optional<std::string> readStartupFile(const std::filesystem::path& path);

// True when something (a file, folder or dangling link) is at path.
bool entryExists(const std::filesystem::path& path);

// A name that is free in folder: name itself, else "stem (2).ext", "stem (3).ext", ...
std::string freeName(const std::filesystem::path& folder, const std::string& name);

} // namespace startup
