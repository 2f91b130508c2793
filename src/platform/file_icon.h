#pragma once
// The small (16 x 16) icon the shell shows for a file.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The bytes of an image file (.ico or .png) holding the file's small icon; nullopt
// when the file is missing or carries none. On Linux an executable carries its
// icon as a complete .ico file in the ELF section named by kIconSection.
std::optional<std::string> smallFileIcon(const std::filesystem::path& file);

// Name of the section in which our executables carry their icon.
inline constexpr const char* kIconSection = ".orvicon";

} // namespace platform
