#pragma once
// Platform calls that take a file descriptor: for the POSIX backend and its tests only.
#include "platform/failure.h"
#include "platform/file_info.h"

#include <cerrno>
#include <string>

namespace platform {

// Details relative to an open directory (dirfd); name is one path component.
// Reads the birth time only when withCreation (it costs a statx instead of an fstatat).
// A failure carries the system's code; its message is left to the caller.
Result<FileDetails> fileDetailsAt(int dirfd, const char* name, const char* nameForHidden,
                                  bool withCreation = true);

// "Cannot <what> <path>: <the system's reason>." with err's code.
Failure systemFailure(const std::string& what, const std::string& path, int err = errno);

// True when the folder at fd lies on a pseudo file system that walks skip.
bool isPseudoFileSystem(int fd);

} // namespace platform
