#pragma once
// Platform calls that take a file descriptor: for the POSIX backend and its tests only.
#include "platform/file_info.h"

#include <optional>
#include <system_error>

namespace platform {

// Details relative to an open directory (dirfd); name is one path component.
// Reads the birth time only when withCreation (it costs a statx instead of an fstatat).
std::optional<FileDetails> fileDetailsAt(int dirfd, const char* name, const char* nameForHidden,
                                         std::error_code& error, bool withCreation = true);

// True when the folder at fd lies on a pseudo file system that walks skip.
bool isPseudoFileSystem(int fd);

} // namespace platform
