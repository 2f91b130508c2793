#pragma once
// Small POSIX helpers shared by the file operations of this backend.
#include "platform/file_ops.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::posix {

// rename() that never replaces an existing entry (-1 with errno EEXIST then).
int renameNoReplace(const std::string& from, const std::string& to);

// Copies a file, symlink (as a link) or folder tree to a new path, keeping
// permissions and times. Nothing that exists is replaced, and every copied file
// and folder is flushed to the disk before this returns true. Each entry it
// makes is added to created (parents before their contents), so a caller can
// remove exactly those after a failure.
bool copyTree(const std::string& from, const std::string& to, Failure& failure,
              std::vector<std::string>& created);

// The mount a folder (or any open entry) belongs to, from statx, or from /proc
// where the kernel is older. A bind mount of the same file system keeps st_dev,
// so only this tells a mounted folder from an ordinary one.
struct MountCheck {
    std::uint64_t id = 0;
    bool known = false;
    bool mountRoot = false;
};
MountCheck mountOf(int fd);

// Deletes the entry name of the open folder parentFd for good: a folder with
// everything in it on its own mount (mounted folders and links inside stay).
Status removeTreeAt(int parentFd, const std::string& name, const std::string& shown);

// Flushes a folder's entries (new names, renames) to the disk.
bool syncFolder(const std::string& folder);

} // namespace platform::posix
