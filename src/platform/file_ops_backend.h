#pragma once
// What the file operations of every backend share. For the platform layer only.
#include <string>

namespace platform::backend {

// Why deletePermanently never takes the folder item as a whole (the root folder,
// the home folder, the data root, or a folder holding one of them), or nullptr.
// Links on the way are resolved; names compare as the system compares them.
const char* protectedFolderReason(const std::string& item);

} // namespace platform::backend
