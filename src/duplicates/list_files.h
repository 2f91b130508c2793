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
// Appended to a record file's name: its companion holding the paths and names
// too long for their fields. Readers that know nothing of it drop those records.
inline constexpr const char* kLongTextsSuffix = ".paths";
// Appended to the list file's name: the exact paths of its rows that lie in
// reference folders (Reference), each ended by a NUL byte. A list without it has
// no reference rows, as lists had before there were reference folders.
// A path there that starts with kArchiveRowMark is a row of an archive's entry
// (InArchive); readers that know nothing of it find no such file and drop the row.
inline constexpr const char* kReferencesSuffix = ".references";
inline constexpr char kArchiveRowMark = '\x01';

// The files of one saved result: the list file, the navigator file beside it
// (same name, extension ".CLP") and each one's companion.
struct ListFilePaths {
    std::filesystem::path clones, nodes;

    // The list file named; the navigator file beside it.
    static ListFilePaths forListFile(const std::filesystem::path& listFile);
    // The fixed names in folder (default: the data folder's Duplicates folder;
    // empty paths when there is none).
    static ListFilePaths inFolder(const std::filesystem::path& folder = {});
    static std::filesystem::path longTextsOf(const std::filesystem::path& recordFile);
    static std::filesystem::path referencesOf(const std::filesystem::path& listFile);
};

struct SaveOutcome {
    bool saved = false;
    std::error_code error;
};

// Replaces the files (each written atomically; companions first, so a list file
// never refers to a companion that is not there yet). Every record is kept whole.
SaveOutcome SaveCloneLists(const std::vector<TCloneRecord>& clones, const std::vector<TNodeRecord>& nodes,
                           const ListFilePaths& files);
inline SaveOutcome SaveCloneLists(const std::vector<TCloneRecord>& clones,
                                  const std::vector<TNodeRecord>& nodes,
                                  const std::filesystem::path& folder = {}) {
    return SaveCloneLists(clones, nodes, ListFilePaths::inFolder(folder));
}

enum class LoadStatus {
    Loaded,   // the lists hold every record whose file still exists
    NotFound, // no list file: "File not found, exiting."; nothing changed
    Damaged,  // unreadable list or companion, or no ".CLP": "An error occurred loading duplicates
              // list, current list is invalid. Start a new scan."; the files have been deleted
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
LoadOutcome OpenSavedCloneList(DuplicateScanObserver* observer, const ListFilePaths& files);
inline LoadOutcome OpenSavedCloneList(DuplicateScanObserver* observer = nullptr,
                                      const std::filesystem::path& folder = {}) {
    return OpenSavedCloneList(observer, ListFilePaths::inFolder(folder));
}

} // namespace duplicates
