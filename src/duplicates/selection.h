#pragma once
// The marking rules of the Select menus as pure functions over the rows of the
// full list (the result list, or the filtered copies while a filter is applied):
// row i is rows[i], its mark is marks[i]. The window only shows the outcome.
#include "duplicates/records.h"
#include "platform/file_info.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <vector>

namespace duplicates {

using Marks = std::vector<bool>;

// Rows whose Reference or InArchive is set (protectedRow) are never marked by any rule below, nor kept: the
// walks run as if those rows were not there, and then honourReferences applies.

// Marks the first row of every group; after a gap in the group numbers (groups
// taken out by a disposal command) the row after the first of that group.
Marks SelectOneInEachGroup(std::span<const TCloneRecord> rows);

// Marks every row except the first row of each run of equal group numbers.
Marks SelectAllButOneInEachGroup(std::span<const TCloneRecord> rows);

// Among the rows whose FileType equals type exactly, marks each that follows a
// row of that type in the same group: in each group all such files but the first.
Marks SelectAllOfType(std::span<const TCloneRecord> rows, const std::string& type);

Marks InvertSelection(const Marks& marks);
// Inverts the other rows; reference rows stay unmarked.
Marks InvertSelection(std::span<const TCloneRecord> rows, const Marks& marks);

// What every marking rule ends with: reference rows are unmarked, and a group
// (a run of equal group numbers) holding a reference row loses all its marks when
// no row outside the references would be left unmarked.
void honourReferences(std::span<const TCloneRecord> rows, Marks& marks);

// "Jump to previous marked file": the first marked row. "Jump to next marked
// file": the nearest marked row after the first one. nullopt: nothing to show.
std::optional<std::size_t> JumpToPreviousMarked(const Marks& marks);
std::optional<std::size_t> JumpToNextMarked(const Marks& marks);

struct MarkTotals {
    std::size_t count = 0;
    std::uint64_t bytes = 0;
};
MarkTotals markedTotals(std::span<const TCloneRecord> rows, const Marks& marks);

// Group numbers (GroupIndex other than -1) whose rows are all marked, in one pass.
// When rows are a filtered part of the result, pass the result as whole: a group
// is full only when all its members there are marked, not just those shown.
std::unordered_set<std::int32_t> fullyMarkedGroups(std::span<const TCloneRecord> rows, const Marks& marks,
                                                   std::span<const TCloneRecord> whole = {});

// The "Mark all but ..." rules: in each group (a run of equal GroupIndex) the rule
// picks one copy to keep among the rows outside reference folders that it can judge,
// and every other row outside reference folders is marked. A tie goes to the
// earlier row. A group where the rule can pick no copy marks nothing, so a group
// never loses its last copy outside the references; reference rows are never marked.
enum class KeepRule {
    Newest,       // keep the latest modification time
    Oldest,       // keep the earliest modification time
    DeepestPath,  // keep the path with the most folders
    ShortestName, // keep the shortest file name (in characters)
    InFolder,     // keep a copy inside the chosen folder; groups without one mark nothing
};

// What a rule may need beyond the row.
struct KeepFacts {
    // A row's modification time; nullopt when it cannot be read (such a row is never kept).
    std::function<std::optional<platform::FileTime>(const TCloneRecord&)> lastWrite;
    std::string folder; // for InFolder: exact bytes, with or without a final separator
};

struct KeepRuleInfo {
    KeepRule rule;
    const char* caption; // the menu item
    bool needsTimes;     // asks KeepFacts::lastWrite
};

// Every rule, in menu order.
std::span<const KeepRuleInfo> keepRules();

Marks MarkAllButKept(std::span<const TCloneRecord> rows, KeepRule rule, const KeepFacts& facts = {});

// A type menu caption as the by-type rule compares it: every "&" removed.
std::string typeFromCaption(std::string caption);

} // namespace duplicates
