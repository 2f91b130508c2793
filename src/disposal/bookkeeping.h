#pragma once
// Keeping the duplicate result consistent after files were removed: records are
// found by path (never by a remembered position), orphaned groups leave, and the
// navigator's summaries, the type list and the group footers are recomputed from
// the records that remain rather than adjusted by subtraction.
#include "duplicates/records.h"

#include <cstdint>
#include <string>
#include <vector>

namespace disposal {

// What taking records out changed.
struct RemovalEffects {
    std::vector<int> groups;          // group indexes of the removed records, ascending, once each
    std::vector<std::string> folders; // folders that lost a file (with their trailing separator)
    std::size_t removed = 0;          // records taken out
};

// Takes out the record of each path (the last record with exactly those bytes:
// "x.txt" and "x.txt " are two files), keeping the others in order. Paths with no
// record are ignored.
RemovalEffects removeRecordsByPath(std::vector<duplicates::TCloneRecord>& records,
                                   const std::vector<std::string>& paths);

// Takes out the records of the listed groups left with reference or archive rows
// only: nothing in them can be acted on any more. Files are not touched.
// Returns the paths of the records taken out.
std::vector<std::string> removeGroupsWithoutCopies(std::vector<duplicates::TCloneRecord>& records,
                                                   const std::vector<int>& groups);

// Takes out the records of the listed groups that have one record or none left, or
// reference and archive rows only, and the last record of the whole list when only
// one remains. Files are not touched. Returns the paths of the records taken out.
std::vector<std::string> removeGroupOrphans(std::vector<duplicates::TCloneRecord>& records,
                                            const std::vector<int>& groups);

// Rewrites every navigator entry's summary from the records of its name, and
// drops the entries whose name no record has any more.
void recomputeNavigator(std::vector<duplicates::TNodeRecord>& nodes,
                        const std::vector<duplicates::TCloneRecord>& records);

// The type texts of the records, in the order first met (the type filter's list).
std::vector<std::string> typesOf(const std::vector<duplicates::TCloneRecord>& records);

// A grouped-view footer from the records of one group: display size + " in " + count + " files".
std::string groupFooter(const std::vector<duplicates::TCloneRecord>& records, int group);

// Position of the last record whose path is exactly path; -1 when none.
int IndexOfRecordByPath(const std::vector<duplicates::TCloneRecord>& records, const std::string& path);

// Adds folders to FoldersList (sorted, each once).
void noteFolders(std::vector<std::string>& foldersList, const std::vector<std::string>& folders);

} // namespace disposal
