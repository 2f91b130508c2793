#pragma once
// The rule steps of the junk scan: which check box asks for each, under which
// group and description its files are listed, which summary tile counts them,
// and where they are looked for on this system. Steps run in table order; each
// that finds anything gives one category.
#include "junk/places.h"
#include "junk/records.h"

#include <chrono>
#include <string>
#include <vector>

namespace junk {

enum class StepKind {
    Folders,         // walk the folders (all sub-folders too) for names matching the masks
    BrokenShortcuts, // launchers whose program is missing and dangling symlinks below the folders
    FolderPerItem,   // each folder directly below the folders is one item, with the disk use of all it holds
    EntryPerItem,    // like FolderPerItem, files directly below too
    RotatedLogs,     // walk the folders for logs rotated away ("x.log.1", "x.log.2.gz", "x.log.old",
                     // "x.log-20250101") beside the log they came from
};

// Which files a step may list beyond matching its masks.
struct FileFilter {
    bool ownOnly = false;                     // only files owned by the user
    std::chrono::hours untouchedFor{0};       // not written or read for this long
    bool skipSessionFolders = false;          // top-level .X11-unix, ssh-*, systemd-private-* ...
    std::vector<std::string> skipFolderNames; // folder names never entered, at any depth
    std::vector<std::string> skipFolderMasks; // the same by mask ("moz-extension*"); never an item either
    std::vector<std::string> skipFolders;     // full paths never entered
    std::vector<std::string> skipNames;       // file names never listed ("lock")
    // FolderPerItem: a folder named as a running program, or holding a lock file
    // a program has open, is in use and left alone.
    bool skipFoldersInUse = false;
    // RotatedLogs: the log beside may have any name (a folder of logs such as
    // /var/log); otherwise it is named "*.log" or sits in a folder named log or logs.
    bool anyLogName = false;
};

struct JunkStep {
    std::string box; // the check box that asks for it; empty: always runs (deep scan)
    std::string group;
    std::string description;
    int tile = -1;
    Browser browser = Browser::None;
    StepKind kind = StepKind::Folders;
    CleanAction action = CleanAction::Trash;
    std::vector<std::string> folders;         // walked; a missing one gives nothing
    std::vector<std::string> masks;           // for walked folders; an empty list matches nothing.
                                              // FolderPerItem: the names taken, empty for all
    std::vector<std::string> files;           // single files, listed when they are regular files
    std::vector<std::string> launcherFolders; // BrokenShortcuts: where .desktop launchers are checked
    int maxDepth = -1;                        // deepest level walked below a folder, -1 for all
    FileFilter filter;
};

// The full scan's steps for these places.
std::vector<JunkStep> junkSteps(const JunkPlaces& places);

// The Windows build's table, from places.windows (what junkSteps and
// deepScanSteps give there; callable anywhere so it can be checked anywhere).
std::vector<JunkStep> windowsJunkSteps(const JunkPlaces& places);
// The deep scan on Windows: the system drive for the masks, the suite's data left out.
std::vector<JunkStep> windowsDeepScanSteps(const JunkPlaces& places, const std::vector<std::string>& masks);

// The deep scan's steps: the user's own files below home matching the masks,
// then the two temporary folders. With no mask the first step is left out.
std::vector<JunkStep> deepScanSteps(const JunkPlaces& places, const std::vector<std::string>& masks);

} // namespace junk
