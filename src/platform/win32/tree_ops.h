#pragma once
// Tree and shell operations shared by the Windows backend's files.
#include "platform/file.h"
#include "platform/file_ops.h"

#include <string>
#include <vector>

namespace platform::win32 {

// The real path of a folder (links resolved), as Windows names it; "" with error set.
std::string finalPathOf(const std::string& folder, Failure& error);

// The names and attribute bits of an open folder's entries ("." and ".." left out).
struct ListedEntry {
    std::string name;
    unsigned long attributes = 0;
};
bool listOpenFolder(const Directory& folder, std::vector<ListedEntry>& out, Failure& error);

// Moves name (inside the verified folder) to the Recycle Bin through the shell.
Status trashIn(const Directory& folder, const std::string& name, const std::string& shown);

// Deletes name inside folder and, when it is a folder (not a link), all it holds; links
// and mount points inside are removed as entries, never entered.
Status removeTreeIn(const Directory& folder, const std::string& name, const std::string& shown);

} // namespace platform::win32
