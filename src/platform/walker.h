#pragma once
// A fast recursive walk of a folder tree (openat/fdopendir/fstatat). It never
// follows a symbolic link to a folder, stays off pseudo file systems (/proc, /sys,
// devpts, cgroups ...) and never opens anything but folders. The callback sees
// every entry once and answers whether to go on.
#include "platform/file_info.h"

#include <functional>
#include <string>

namespace platform {

class FolderReader;

// The callback's answer.
enum class WalkAction {
    Continue, // go on (into this folder, if it is one)
    Prune,    // do not enter this folder (same as Continue for other entries)
    Stop,     // end the whole walk now
};

// What a callback is told about.
enum class WalkVisit {
    Entry, // an entry of a folder being listed (files, folders, links, devices ...)
    Leave, // after all of a folder's contents were visited (only with postOrder)
    Error, // a folder that could not be opened or read; error says why
};

struct WalkEntry {
    WalkVisit visit = WalkVisit::Entry;
    const std::string* path = nullptr; // full path: root + "/" + ... + name
    std::size_t nameOffset = 0;        // where the name starts inside *path
    int depth = 0;                     // 0 for the root's own entries' parent (the root), 1 for its children
    FileKind kind = FileKind::Unknown; // from the directory entry; details->kind when details were read
    const FileDetails* details = nullptr; // set when WalkOptions::details is on (or the kind needed a stat)
    std::error_code error;                // for Error visits, and for entries whose stat failed

    std::string_view name() const { return std::string_view(*path).substr(nameOffset); }
    // Reads this entry's details now, through its open folder: cheaper than a stat
    // of the full path, for callbacks that need them for some entries only. Only
    // during the callback; links are described, not followed.
    Result<FileDetails> readDetails(bool creationTime = false) const;

    const FolderReader* folder = nullptr; // the open folder the entry was listed from
};

struct WalkOptions {
    bool details = true;               // stat every entry (sizes, times, attributes)
    bool creationTime = false;         // also read birth times (statx): slower
    int maxDepth = -1;                 // deepest depth reported; -1 for no limit
    bool postOrder = false;            // send a Leave visit after a folder's contents
    bool skipPseudoFileSystems = true; // do not enter proc, sysfs, devpts, cgroup ... mounts
    bool sorted = false;        // report each folder's entries sorted by name (stable output for tests)
    bool oneFileSystem = false; // do not enter folders on another file system than the root's
    bool oneMount = false;      // do not enter a mount point, even a bind mount of the same file system
    bool followRootLink = true; // false: a root that is a symbolic link is a RootError, not walked
};

// The walk's outcome.
enum class WalkResult {
    Completed, // every reachable entry was visited
    Stopped,   // a callback answered Stop
    RootError, // the root could not be opened (rootError says why)
};

using WalkCallback = std::function<WalkAction(const WalkEntry&)>;

// Walks below root (root itself is not reported; a root that is a symlink to a
// folder is followed, as the user named it, unless followRootLink is off).
// Folders are reported before their contents; a folder's subfolders are entered
// after all its entries were reported.
WalkResult walk(const std::string& root, const WalkOptions& options, const WalkCallback& callback,
                Failure* rootError = nullptr);

// The callback of a walk on several threads: thread is the index (below the
// thread count) of the thread making the call, so that each can keep its own
// findings; 0 is the calling thread.
using ParallelWalkCallback = std::function<WalkAction(const WalkEntry&, unsigned thread)>;

// The same walk on threads threads at once (0: one per core), the caller's among
// them: the callback is called concurrently and must be safe for that. A folder
// is still reported before its contents, but branches interleave in no set order
// (sorted and postOrder do not apply). Stop ends every thread's walk. While the
// calling thread has nothing to walk (another walks a large folder), it calls
// whileWaiting every 20 ms or so, to report progress and notice a cancel: false
// from it ends the walk.
WalkResult walkInParallel(const std::string& root, const WalkOptions& options, unsigned threads,
                          const ParallelWalkCallback& callback, Failure* rootError = nullptr,
                          const std::function<bool()>& whileWaiting = {});

} // namespace platform
