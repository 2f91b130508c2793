#pragma once
// Small POSIX helpers shared by the file operations of this backend.
#include "platform/file_ops.h"

#include <string>

namespace platform::posix {

// rename() that never replaces an existing entry (-1 with errno EEXIST then).
int renameNoReplace(const std::string& from, const std::string& to);

// Copies a file, symlink (as a link) or folder tree to a new path, keeping
// permissions and times. On false, whatever was made at `to` is left for the
// caller to remove.
bool copyTree(const std::string& from, const std::string& to, FileOpFailure& failure);

} // namespace platform::posix
