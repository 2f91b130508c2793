#pragma once
// Small file helpers of the Startup Manager's engine: reading a startup file's
// text safely (regular files only, bounded size) and writing one atomically.
#include "platform/file.h"
#include "platform/file_ops.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace startup {

// Files we keep for the user (copies, records) and copies of a file whose mode is unknown.
inline constexpr unsigned kPrivateMode = 0600;
// Autostart files are a few hundred bytes; anything this large is not one.
inline constexpr std::uint64_t kLargestStartupFile = 1 << 20;

// The text of a regular file (a symlink to one is followed); nullopt for
// folders, devices, pipes, unreadable or oversized files.
std::optional<std::string> readStartupFile(const std::filesystem::path& path);

// True when something (a file, folder or dangling link) is at path.
bool entryExists(const std::filesystem::path& path);

// A name that is free in folder: name itself, else "stem (2).ext", "stem (3).ext", ...
std::string freeName(const std::filesystem::path& folder, const std::string& name);

// The permission bits of the file at path (a link's target); nullopt when it cannot be opened.
std::optional<unsigned> fileMode(const std::filesystem::path& path);

// Opens a folder, making it (0700) when create and it is missing. followLast:
// the folder itself may be a link (a place the user set up, such as his config
// folder); otherwise a link there is refused. The folders above it are taken as they are.
// A failure's message is a sentence naming the folder.
platform::Result<platform::Directory> openPlace(const std::filesystem::path& folder, bool create,
                                                bool followLast);

// A refusal or failure of an item action as one sentence naming the item.
std::string failureText(const platform::Failure& failure);

} // namespace startup
