#pragma once
// The duplicate scan: walks the chosen folders, finds the files that share an
// exact name, confirms them by size, dates and content, orders and numbers the
// groups and builds the clone and node records, writing the work files
// "clist.cln" and "clistN.cln" on the way. Synchronous; it talks to its caller
// only through the observer, which may let pending events run from any call.
#include "duplicates/records.h"
#include "duplicates/scan_settings.h"
#include "platform/item_action.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

namespace duplicates {

// What a scan recorded of each listed file (identity and the folder it was found
// under), by the record's exact path; for acting on exactly the file shown.
using ScannedItems = std::unordered_map<std::string, platform::ItemIdentity>;

// Status texts of the navigator's status node.
inline constexpr const char* kStatusIdle = "Click to start or use the Start button.";
inline constexpr const char* kStatusSearching = "Searching...";
inline constexpr const char* kStatusChecking = "Checking Duplicates...Step 1/3 ";
inline constexpr const char* kStatusCreating = "Creating duplicates list...Step 2/3";
inline constexpr const char* kStatusIndexing = "Building index...Step 3/3";
inline constexpr const char* kStatusDone = "List all duplicate files. Click here";

enum class IconList {
    Clones, // the full list's image list
    Nodes,  // the navigator's image list
};

// What the scan tells its caller and asks it. Every method has a do-nothing default.
class DuplicateScanObserver {
public:
    virtual ~DuplicateScanObserver() = default;
    virtual void statusChanged(const std::string& text) { (void)text; }
    // A folder is about to be searched (the window shows "Directory: " + folder).
    virtual void folderEntered(const std::string& folder) { (void)folder; }
    // A new step's progress range; maximum 0 while the length is not known (the search).
    virtual void progressStarted(std::size_t maximum) { (void)maximum; }
    virtual void progressed(std::size_t position) { (void)position; }
    // Asked between files, between groups and during long reads; true ends the scan.
    virtual bool cancelled() { return false; }
    // Position of the file's small icon in that image list, -1 when there is none.
    virtual std::int32_t imageIndex(const std::string& path, IconList list) {
        (void)path;
        (void)list;
        return -1;
    }
};

// Figures of one scan, for the status bar and the bench.
struct ScanCounts {
    std::size_t filesFound = 0; // regular files that passed the settings' tests
    std::size_t candidates = 0; // files whose exact name occurs at least twice
    std::size_t filesRead = 0;  // files whose contents were read
    std::size_t unreadable = 0; // files that could not be read (they match nothing)
    std::size_t vanished = 0;   // matched files gone or changed before their record was made
    std::uint64_t bytesRead = 0;
    std::size_t cachedDigests = 0; // files whose digests came from the digest cache instead of their contents
    std::size_t archiveEntriesRead = 0; // archive entries read to compare them with files
    std::size_t archiveEntries = 0;     // archive entries found equal to a file
};

struct DuplicateScanResult {
    bool cancelled = false;  // then both lists are empty
    platform::Status status; // fails with the reason when the scan failed (then both lists are empty)
    std::vector<TCloneRecord> clones; // the duplicate result list, in group order
    std::vector<TNodeRecord> nodes;   // the navigator list, one record per file name
    std::vector<std::string> types;   // type filter entries, in the order first met
    ScannedItems items;               // one per clone record whose folder could be recorded
    ScanCounts counts;
    std::vector<std::string> notes; // what the scan could not use or keep (a damaged digest cache ...)
};

// Runs a scan. workFolder receives "clist.cln" and "clistN.cln" (default: the
// data folder's Temp); failing to write them does not fail the scan. Never
// throws: a failure (out of memory, a reader's error) comes back in status.
DuplicateScanResult scanForDuplicates(const DuplicateScanSettings& settings, DuplicateScanObserver& observer,
                                      const std::filesystem::path& workFolder = {});

} // namespace duplicates
