/*
 * Builds mark vectors for the duplicate list, one flag per row. The Select walks, inversion and
 * the keep rules each return a fresh vector, and the walks and the row-aware inversion pass it
 * through honourReferences last. Groups are found as runs of rows with equal GroupIndex, so each
 * group's rows must arrive side by side. Protected rows are skipped by the walks and never marked
 * by the keep rules. The jump, total and full-group helpers only read a mark vector.
 */
#include "duplicates/selection.h"

#include "platform/paths.h"

#include <algorithm>
#include <unordered_map>

namespace duplicates {

namespace {

// The first row a walk considers, which the walks that keep one copy leave unmarked.
void unmarkFirstConsidered(std::span<const TCloneRecord> rows, Marks& marks) {
    // This clears only the first unprotected row of the whole list, not of each group. In
    // SelectAllButOneInEachGroup, current starts at 0, so a first group numbered 0 has all its
    // rows marked by the walk; this puts its first row back.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].protectedRow()) {
            marks[i] = false;
            return;
        }
}

} // namespace

void honourReferences(std::span<const TCloneRecord> rows, Marks& marks) {
    // A marks vector shorter than rows is padded with false, so callers may pass an empty one.
    marks.resize(rows.size(), false);
    // Each pass takes one run of equal GroupIndex, rows first to end-1, as a group.
    for (std::size_t first = 0, end = 0; first < rows.size(); first = end) {
        end = first + 1;
        while (end < rows.size() && rows[end].GroupIndex == rows[first].GroupIndex)
            ++end;
        bool reference = false, copyLeft = false;
        for (std::size_t i = first; i < end; ++i) {
            if (rows[i].protectedRow())
                reference = true;
            else if (!marks[i])
                copyLeft = true;
        }
        // A group without a protected row keeps its marks. With one, protected rows are cleared,
        // and the whole group is cleared if no unprotected row was left unmarked: [ref, A marked,
        // B marked] ends with nothing marked, while [ref, A marked, B unmarked] keeps A marked.
        if (!reference) continue;
        for (std::size_t i = first; i < end; ++i)
            if (rows[i].protectedRow() || !copyLeft) marks[i] = false;
    }
}

Marks SelectOneInEachGroup(std::span<const TCloneRecord> rows) {
    Marks marks(rows.size(), false);
    // expected is the group number the next mark goes to, and each mark moves it on by one. With
    // unprotected rows in groups 0,0,1,1,2, the walk marks rows 0, 2 and 4.
    std::int64_t expected = 0, lastMarked = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].protectedRow()) continue;
        const std::int64_t g = rows[i].GroupIndex;
        if (g == expected) {
            marks[i] = true;
            lastMarked = expected;
            ++expected;
        } else if (g > lastMarked + 1) {
            expected = g;
        }
    }
    honourReferences(rows, marks);
    return marks;
}

Marks SelectAllButOneInEachGroup(std::span<const TCloneRecord> rows) {
    Marks marks(rows.size(), false);
    // current holds the group of the row that last started a group. A row of that group is marked;
    // a row of another group only moves current and stays unmarked. Rows in groups 0,0,1,1,1 end
    // marked at 1, 3 and 4 once row 0 is cleared below.
    std::int32_t current = 0;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].protectedRow()) continue;
        if (rows[i].GroupIndex == current)
            marks[i] = true;
        else
            current = rows[i].GroupIndex;
    }
    unmarkFirstConsidered(rows, marks);
    honourReferences(rows, marks);
    return marks;
}

Marks SelectAllOfType(std::span<const TCloneRecord> rows, const std::string& type) {
    Marks marks(rows.size(), false);
    std::int32_t current = 0;
    bool seen = false;
    // A row of the type is marked only when the unprotected row before it is of the type and in
    // the same group. A row of another type resets seen, so the next row of the type stays
    // unmarked, as does the first one in a new group. For jpg rows in groups 2,2,2,3, rows 1 and 2
    // are marked.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        if (r.protectedRow()) continue;
        if (r.FileType != type) {
            current = r.GroupIndex;
            seen = false;
        } else if (!seen) {
            seen = true;
            current = r.GroupIndex;
        } else if (r.GroupIndex == current) {
            marks[i] = true;
        } else {
            current = r.GroupIndex;
        }
    }
    unmarkFirstConsidered(rows, marks);
    honourReferences(rows, marks);
    return marks;
}

Marks InvertSelection(const Marks& marks) {
    Marks out(marks.size());
    for (std::size_t i = 0; i < marks.size(); ++i)
        out[i] = !marks[i];
    return out;
}

// Unlike the one-argument form, the result goes through honourReferences, so protected rows the
// flip set are cleared again and a reference group is not left with every copy marked.
Marks InvertSelection(std::span<const TCloneRecord> rows, const Marks& marks) {
    Marks out = InvertSelection(marks);
    honourReferences(rows, out);
    return out;
}

// Returns the index of the first marked row, searching from row 0, or none when no row is marked.
std::optional<std::size_t> JumpToPreviousMarked(const Marks& marks) {
    auto it = std::find(marks.begin(), marks.end(), true);
    if (it == marks.end()) return std::nullopt;
    return static_cast<std::size_t>(it - marks.begin());
}

// Returns the first marked row after the one found from the start, or none when fewer than two
// rows are marked.
std::optional<std::size_t> JumpToNextMarked(const Marks& marks) {
    auto first = JumpToPreviousMarked(marks);
    if (!first) return std::nullopt;
    for (std::size_t i = *first + 1; i < marks.size(); ++i)
        if (marks[i]) return i;
    return std::nullopt;
}

MarkTotals markedTotals(std::span<const TCloneRecord> rows, const Marks& marks) {
    MarkTotals t;
    // Stops at the shorter of rows and marks, so rows past the end of marks count as unmarked.
    for (std::size_t i = 0; i < rows.size() && i < marks.size(); ++i)
        if (marks[i]) {
            ++t.count;
            t.bytes += rows[i].size();
        }
    return t;
}

std::unordered_set<std::int32_t> fullyMarkedGroups(std::span<const TCloneRecord> rows, const Marks& marks,
                                                   std::span<const TCloneRecord> whole) {
    std::unordered_map<std::int32_t, std::pair<std::size_t, std::size_t>> counts; // members, marked
    // Rows with GroupIndex -1 belong to no group. Members are counted from rows only when whole is
    // empty; otherwise they come from whole below, for groups that occur in rows only, so a
    // filtered view is judged against the full list.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].GroupIndex == -1) continue;
        auto& c = counts[rows[i].GroupIndex];
        if (whole.empty()) ++c.first;
        if (i < marks.size() && marks[i]) ++c.second;
    }
    for (const auto& r : whole)
        if (auto it = counts.find(r.GroupIndex); it != counts.end()) ++it->second.first;
    std::unordered_set<std::int32_t> full;
    for (const auto& [group, c] : counts)
        if (c.second == c.first) full.insert(group);
    return full;
}

namespace {

// What the rules compare of one row.
struct Judged {
    std::optional<platform::FileTime> lastWrite;
    std::size_t depth = 0;      // folders in the path
    std::size_t nameLength = 0; // characters of the file name
    // Set when the path lies under the chosen folder, subfolders included.
    bool inFolder = false;
};

struct RuleRow {
    KeepRuleInfo info;
    bool (*eligible)(const Judged&);
    bool (*better)(const Judged& candidate, const Judged& kept); // strictly: a tie keeps the earlier row
};

// One row per rule.
constexpr RuleRow kRules[] = {
    {{KeepRule::Newest, "Mark all but the newest", true},
     [](const Judged& j) { return j.lastWrite.has_value(); },
     [](const Judged& c, const Judged& k) { return *c.lastWrite > *k.lastWrite; }},
    {{KeepRule::Oldest, "Mark all but the oldest", true},
     [](const Judged& j) { return j.lastWrite.has_value(); },
     [](const Judged& c, const Judged& k) { return *c.lastWrite < *k.lastWrite; }},
    {{KeepRule::DeepestPath, "Mark all but the one with the deepest path", false},
     [](const Judged&) { return true; },
     [](const Judged& c, const Judged& k) { return c.depth > k.depth; }},
    {{KeepRule::ShortestName, "Mark all but the one with the shortest name", false},
     [](const Judged&) { return true; },
     [](const Judged& c, const Judged& k) { return c.nameLength < k.nameLength; }},
    {{KeepRule::InFolder, "Mark all but the one in a chosen folder...", false},
     [](const Judged& j) { return j.inFolder; },
     [](const Judged&, const Judged&) { return false; }},
};

// Falls back to the table's first rule, Newest, when the rule is not listed.
const RuleRow& ruleRow(KeepRule rule) {
    for (const RuleRow& row : kRules)
        if (row.info.rule == rule) return row;
    return kRules[0];
}

// Gives ShortestName a length in characters, not bytes: a two-byte "é" counts as one.
std::size_t characters(std::string_view text) {
    // Continuation bytes of UTF-8 do not start a character.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

} // namespace

std::span<const KeepRuleInfo> keepRules() {
    // Built once, on the first call, in table order; the span refers to this static vector and
    // stays valid for the program's run.
    static const std::vector<KeepRuleInfo> infos = [] {
        std::vector<KeepRuleInfo> out;
        for (const RuleRow& row : kRules)
            out.push_back(row.info);
        return out;
    }();
    return infos;
}

Marks MarkAllButKept(std::span<const TCloneRecord> rows, KeepRule rule, const KeepFacts& facts) {
    const RuleRow& row = ruleRow(rule);
    Marks marks(rows.size(), false);
    // The trailing separator keeps folder C:\A from matching C:\AB\f.txt.
    const std::string folder =
        facts.folder.empty() ? std::string() : platform::withTrailingSeparator(facts.folder);
    // The InFolder rule with no folder chosen keeps nothing, so nothing is marked.
    if (rule == KeepRule::InFolder && folder.empty()) return marks;
    // Windows takes both separators, and a path read from a list file may hold either.
    auto isSeparator = [sep = platform::separator()](char c) { return c == '/' || c == sep; };
    auto sameChar = [&](char a, char b) { return a == b || (isSeparator(a) && isSeparator(b)); };
    auto judge = [&](const TCloneRecord& r) {
        Judged j;
        // Times are fetched only for rules that need them, and only when a lastWrite callback is
        // given; without one, Newest and Oldest find no eligible row and their groups stay
        // unmarked.
        if (row.info.needsTimes && facts.lastWrite) j.lastWrite = facts.lastWrite(r);
        // Depth counts the separators in the full path: C:\a\b\f.txt gives 3.
        j.depth = static_cast<std::size_t>(std::count_if(r.FileName.begin(), r.FileName.end(), isSeparator));
        j.nameLength = characters(platform::fileNamePart(r.FileName));
        // The path must be longer than the folder and start with it; either separator matches the
        // other, but letters must be equal, so case counts.
        j.inFolder = !folder.empty() && r.FileName.size() > folder.size() &&
                     std::equal(folder.begin(), folder.end(), r.FileName.begin(), sameChar);
        return j;
    };
    for (std::size_t begin = 0; begin < rows.size();) {
        std::size_t end = begin + 1;
        while (end < rows.size() && rows[end].GroupIndex == rows[begin].GroupIndex)
            ++end;
        std::optional<std::size_t> kept;
        Judged best;
        for (std::size_t i = begin; i < end; ++i) {
            if (rows[i].protectedRow()) continue;
            Judged j = judge(rows[i]);
            // A row replaces the kept one only if it is eligible and strictly better, so a tie
            // keeps the earlier row; because InFolder's better is always false, the first row in
            // the folder is kept.
            if (!row.eligible(j) || (kept && !row.better(j, best))) continue;
            kept = i;
            best = std::move(j);
        }
        // A group with no eligible row gets no marks; otherwise every unprotected row but the kept
        // one is marked.
        if (kept)
            for (std::size_t i = begin; i < end; ++i)
                marks[i] = i != *kept && !rows[i].protectedRow();
        begin = end;
    }
    return marks;
}

// Removes every '&', so "&Jpg" becomes "Jpg".
std::string typeFromCaption(std::string caption) {
    caption.erase(std::remove(caption.begin(), caption.end(), '&'), caption.end());
    return caption;
}

} // namespace duplicates
