#pragma once
// Freeing the space of marked duplicates while every path stays: each marked file
// is replaced by a hard link to, or a copy-on-write clone of, a copy that stays
// (the first unmarked member of its group on the same file system). Each
// replacement goes through the item-action primitive, which compares the two files'
// bytes at that moment and swaps atomically; every marked file gets its own outcome.
// The space freed is what the file systems' free space says before and after.
#include "disposal/dispose.h"
#include "duplicates/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace disposal {

enum class ReplaceKind {
    HardLink, // the name shares the kept file (its permissions and times become the kept file's)
    Clone,    // a copy-on-write clone of the kept file, with the name's own permissions and times
};

struct ReplaceRequest {
    ReplaceKind kind = ReplaceKind::HardLink;
    // The marked files and every other member of their groups.
    std::vector<Member> members;
    // The person agreed to replace files that have hard links outside their group
    // (those links keep the old file, so its space is not freed).
    bool replaceLinkedElsewhere = false;
};

struct ReplaceReport {
    std::string path;
    int group = 0;
    bool replaced = false;
    std::string keptPath; // the copy it now shares, when replaced
    std::string reason;   // why it was left, when not (readable, no path of its own)
};

struct ReplaceResult {
    std::vector<ReplaceReport> files; // one per marked file, in the order given
    // Free space after minus before, added over the file systems touched
    // (others writing there at the same time move it too).
    std::int64_t freedBytes = 0;
    bool cancelled = false;

    std::size_t replacedCount() const;
    std::vector<std::string> replacedPaths() const;
};

// The marked files that have hard links outside their group: replacing them
// frees nothing and parts them from those other names, so the person is asked first.
std::vector<std::string> linkedElsewhere(const std::vector<Member>& members);

// observer.removing(i, n, path) is told before each file; cancelled() stops between files.
ReplaceResult replaceDuplicates(const ReplaceRequest& request, DisposalObserver& observer);

// Whether a file system under any of the files' folders makes copy-on-write clones
// (tried once per file system, by a clone of a temporary file there).
bool clonesPossible(const std::vector<std::string>& paths);

// A saved list as the command line takes it: every file of a group but the first
// is marked; reference rows never are.
std::vector<Member> membersOfList(const std::vector<duplicates::TCloneRecord>& clones);

} // namespace disposal
