#pragma once
// What a duplicate scan looks at and what it calls a duplicate: the scan
// dialog's choices as one plain value, and the dialog's Start rules that turn
// its boxes and spins into size and date limits.
#include "platform/file_info.h"
#include "platform/time_convert.h"
#include "platform/wildcard.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace duplicates {

// How contents are compared when they must be equal.
enum class ContentCompare {
    MD5,        // MD5 of the whole file
    ByteToByte, // every byte of the two files
};

struct DuplicateScanSettings {
    std::vector<std::string> folders;                // folders to search, in order
    bool includeSubfolders = true;                   // off: only the folders' own files
    int recurseDepth = 3;                            // folder levels searched below each folder; 0 = no limit
    std::vector<std::string> masks{"*.*"};           // a file's name must match one (case ignored)
    std::optional<std::uint64_t> minSize = 1000000;  // bytes, inclusive
    std::optional<std::uint64_t> maxSize;            // bytes, inclusive
    std::optional<platform::FileTime> changedAfter;  // last write not earlier than this
    std::optional<platform::FileTime> changedBefore; // last write not later than this
    std::vector<std::string> exclusions;             // folders never entered (with all below them)
    // Reference folders: searched too; their files are compared and listed but
    // never marked, and a group made only of them is not listed.
    std::vector<std::string> references;
    // The attribute test: off by default, so hidden and read-only files take part.
    bool testAttributes = false;
    bool skipHidden = true, skipSystem = true, skipReadOnly = true;

    bool sameCreationDate = false; // equal last-write time (to the millisecond)
    bool sameModifiedDate = false; // last-write times in the same 2^32 x 100 ns window
    bool compareContent = false;   // "Files must have same content (slower)"
    // Copies with any name: files group by size and contents alone (contents are
    // then always compared); off, the same exact name is required as well.
    bool anyName = false;
    ContentCompare compare = ContentCompare::MD5;
    // "Look inside zip archives": the file entries of the archives the zip manager
    // has catalogued and of the .zip files the search meets are compared with the
    // files (by name unless anyName, size, the directory's CRC, then contents). They
    // join a group only beside a file, and can be looked at but never acted on.
    bool insideArchives = false;

    // Not one of the dialog's choices: threads that walk the folders and read
    // contents, 0 for one per core.
    unsigned contentWorkers = 0;
    // Not one of the dialog's choices: the file that keeps content digests between
    // scans (MD5 comparison only; bytes are always read for Byte-to-Byte). Empty: none.
    std::filesystem::path digestCache;
    // Not one of the dialog's choices: the folder of the zip manager's archive lists
    // (empty: the data folder's Archives).
    std::filesystem::path archiveLists;
};

// The scan dialog's filter boxes and values as Start reads them.
struct ScanDialogFilters {
    bool minChecked = true;
    long long minValue = 1;
    bool maxChecked = false;
    long long maxValue = 0;
    bool fromChecked = false;
    platform::LocalTime from{}; // only the date counts: from the start of that day
    bool toChecked = false;
    platform::LocalTime to{};      // only the date counts: up to the end of that day
    std::string masksText = "*.*"; // ";"-separated; empty keeps the previous masks
};

// Start's rules: sizes in units of 1,000,000 bytes, or 1,023,000 when both size
// boxes are checked; with no size or date box checked the minimum of 1,000,000 applies.
// The dates are whole local days, both included.
void applyStartRules(const ScanDialogFilters& dialog, DuplicateScanSettings& settings);

// True when name matches the Windows-style mask (* and ?, case ignored; "*.*"
// matches every name, "x.*" also matches "x").
inline bool matchesMask(std::string_view name, std::string_view mask) {
    return platform::matchesMask(name, mask, platform::mask::Duplicates);
}

} // namespace duplicates
