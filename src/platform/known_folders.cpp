/*
 * Creates a folder with its missing parents; true whenever a directory stands there afterwards.
 */
#include "platform/known_folders.h"

namespace platform {

bool ensureFolder(const std::filesystem::path& folder) {
    if (folder.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

} // namespace platform
