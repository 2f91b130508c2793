#pragma once
// The suite's data tree below the data-folder root: <root>/ORV10/... . Every
// lookup creates the folder (with its parents) when it is missing, so no caller
// relies on another having created it.
#include <filesystem>
#include <string>

namespace shell {

enum class DataFolder {
    System,     // ORV10/System/: ORV10.cfg, files.include, ORV10.ini
    Duplicates, // ORV10/System/Duplicates/: saved duplicate lists
    Rescue,     // ORV10/System/Rescue/: rescue archives (.rsc)
    Archives,   // ORV10/Archives: archive lists (.zal, .zbk)
    Temp,       // ORV10/Temp/: work files, emptied when the main window closes
    Default,    // ORV10/Default/: the preview placeholder page
};

// The data-folder root without a trailing separator; empty when it cannot be found.
std::filesystem::path dataRoot();

// The folder's path, created when missing. Empty when there is no data root.
std::filesystem::path dataFolder(DataFolder folder);

// The settings file: <root>/ORV10/System/ORV10.cfg (its folder is created).
std::filesystem::path settingsFile();

// The duplicate finder's digest cache: <root>/ORV10/System/Duplicates/digests.bin
// (its folder is created). Empty when there is no data root.
std::filesystem::path digestCacheFile();

// Removes everything inside the Temp folder (not the folder itself), creating it
// when missing. Entries that cannot be removed are left; returns how many were.
int emptyTempFolder();

} // namespace shell
