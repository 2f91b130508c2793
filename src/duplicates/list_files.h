#pragma once
// The saved duplicate result: "CLONE_FILE_LIST.CLN" (clone records) and
// "CLONE_FILE_LIST.CLP" (node records), one saved result per machine.
#include "duplicates/records.h"
#include "duplicates/scan.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace duplicates {

inline constexpr const char* kCloneListFile = "CLONE_FILE_LIST.CLN";
inline constexpr const char* kNodeListFile = "CLONE_FILE_LIST.CLP";

struct SaveOutcome {
    bool saved = false;
    std::error_code error;
    std::size_t clonesLeftOut =
        0; // records whose path cannot be stored whole (see platform/short_string.cpp)
    std::size_t nodesLeftOut = 0;
};

// Replaces both files (each written atomically; the list file first). folder
// defaults to the data folder's Duplicates folder. The window shows no message on failure.
SaveOutcome SaveCloneLists(const std::vector<TCloneRecord>& clones, const std::vector<TNodeRecord>& nodes,
                           const std::filesystem::path& folder = {});

enum class LoadStatus {
    Loaded,   // the lists hold every record whose file still exists
    NotFound, // no list file: "File not found, exiting."; nothing changed
    Damaged,  // unreadable list or no ".CLP": "An error occurred loading duplicates list,
              // current list is invalid. Start a new scan."; both files have been deleted
};

struct LoadOutcome {
    LoadStatus status = LoadStatus::NotFound;
    std::vector<TCloneRecord> clones;
    std::vector<TNodeRecord> nodes;
    std::vector<std::string> types; // type filter entries of the navigator records, in order
    std::size_t clonesDropped = 0;  // records left out: file gone, record incomplete or damaged
    std::size_t nodesDropped = 0;
};

// Reads the saved lists. ImageIndex and NodeImage come fresh from the observer;
// everything else is taken as stored (groups may be left with a single file).
LoadOutcome OpenSavedCloneList(DuplicateScanObserver* observer = nullptr,
                               const std::filesystem::path& folder = {});

} // namespace duplicates
