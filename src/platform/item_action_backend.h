#pragma once
// The system calls behind the item actions, one set per backend. The checks
// around them (what is refused, what is compared, what is put back) are the same
// on every system and live in item_action_common.cpp. For the platform layer only.
#include "platform/item_action.h"

#include <cstdint>
#include <string>

namespace platform::backend {

// The mount an open folder or entry belongs to, as this system tells mounts apart.
struct Mount {
    std::uint64_t id = 0;
    bool known = false;  // the system could tell
    bool isRoot = false; // the entry is itself where a file system is mounted
};
Mount mountOf(const Directory& folder);
// The same for an entry of folder, read without following a link.
Mount mountOfEntry(const Directory& folder, const std::string& name);

// The real path of a folder with every link resolved; "" with error set.
std::string realFolderPath(const std::string& folder, Failure& error);

// Into the trash of the entry's own volume / deleted with all it holds (on its own mount).
Status trashEntry(const Directory& folder, const std::string& name, const std::string& shown);
Status removeTreeEntry(const Directory& folder, const std::string& name, const std::string& shown);

// The permissions a file written by name over old gets (nullptr: there is no old file).
unsigned permissionsFor(const Directory& folder, const std::string& name, const FileDetails* old);

// Makes temp in folder a second name of kept (open, and listed as keptName in
// keptFolder). Fails with file_exists when temp is taken.
Status linkEntry(const File& kept, const Directory& keptFolder, const std::string& keptName,
                 const Directory& folder, const std::string& temp);
// Makes temp in folder a copy-on-write clone of kept with mine's permissions, owner
// (where allowed) and times; operation_not_supported where the file system cannot.
Status cloneEntry(const File& kept, const File& mine, const Directory& folder, const std::string& temp);
// Gives the entries a and b of folder each other's names (atomically where the system can).
Status exchangeEntries(const Directory& folder, const std::string& a, const std::string& b);

} // namespace platform::backend
