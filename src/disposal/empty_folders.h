#pragma once
// Folders left empty by removals: a folder is empty when it holds nothing but
// empty folders. Any file (a zero-length one too), link, pipe, socket or device
// inside makes it not empty, as does an entry that cannot be examined (a folder
// that may be read but not searched) and a file system mounted inside it; a mount
// point is never empty. Deleting re-tests the folder first and removes only
// folders, each through the checked item action (no link followed, no mount crossed).
#include <string>
#include <vector>

namespace disposal {

struct Emptiness {
    bool isFolder = false;             // the path is an existing folder (not a link to one)
    bool empty = false;                // it holds nothing but empty folders
    std::vector<std::string> blockers; // what makes it not empty (the first few found)
};

// Tests a folder; lists up to maxBlockers entries that keep it from being empty.
Emptiness testEmptyFolder(const std::string& folder, std::size_t maxBlockers = 10);

// The entries of FoldersList that are empty folders now, in list order.
std::vector<std::string> emptyFoldersOf(const std::vector<std::string>& foldersList);

// The outermost empty folders below folder (not folder itself), sorted.
std::vector<std::string> findEmptyFolders(const std::string& folder);

struct FolderDeletion {
    std::string folder;
    bool deleted = false;
    std::string reason; // why not
};

// Deletes one empty folder: to the Recycle Bin as one item, or for good (its
// empty subfolders first). A folder that is no longer empty is left alone.
FolderDeletion deleteEmptyFolder(const std::string& folder, bool toRecycleBin);

} // namespace disposal
