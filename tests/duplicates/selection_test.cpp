/*
 * Tests the selection helpers on clone rows built by rowsOf: marking one or all but one row per
 * group, marking by type, jumping between marks, inverting, totals and fully marked groups, the
 * keep rules of MarkAllButKept, and how every rule treats reference rows. Marks is indexed like
 * the rows, and marked() turns it into the list of marked indices that each case compares.
 */
#include "duplicates/selection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

using namespace duplicates;

// Row i gets path /f<i>, size text "10", a one-letter type from types or "T" when types is too
// short, and its group from groups.
std::vector<TCloneRecord> rowsOf(std::vector<int> groups, std::string types = "") {
    std::vector<TCloneRecord> rows;
    for (std::size_t i = 0; i < groups.size(); ++i)
        rows.push_back({"/f" + std::to_string(i), "10", i < types.size() ? std::string(1, types[i]) : "T", "",
                        0, 1, groups[i], static_cast<int>(i + 1), ""});
    return rows;
}

std::vector<std::size_t> marked(const Marks& m) {
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < m.size(); ++i)
        if (m[i]) out.push_back(i);
    return out;
}

// Groups are runs of equal group numbers. {0,0,1,1,1,2,2} marks each run's first row, {0,2,5}, for
// one-in-each and every other row, {1,3,4,6}, for all-but-one. An empty list marks nothing, and a
// single row is marked only by one-in-each.
TEST(Selection, GroupWalks) {
    struct Case {
        std::vector<int> groups;
        std::vector<std::size_t> one, allButOne;
    } cases[] = {
        {{0, 0, 1, 1, 1, 2, 2}, {0, 2, 5}, {1, 3, 4, 6}},
        {{0, 0, 2, 2}, {0, 3}, {1, 3}}, // group 1 removed: the row after the jump
        {{0, 0, 3, 3, 3, 4, 4}, {0, 3, 5}, {1, 3, 4, 6}},
        {{2, 2, 3, 3}, {1, 2}, {1, 3}}, // group 0 and 1 removed
        {{}, {}, {}},
        {{0}, {0}, {}},
    };
    for (const auto& c : cases) {
        auto rows = rowsOf(c.groups);
        EXPECT_EQ(marked(SelectOneInEachGroup(rows)), c.one) << ::testing::PrintToString(c.groups);
        EXPECT_EQ(marked(SelectAllButOneInEachGroup(rows)), c.allButOne)
            << ::testing::PrintToString(c.groups);
    }
}

// A row of the type is marked when the row before it in the same group has that type too. In
// "AABA" group 0 marks row 1, and group 1's lone A after a B stays unmarked.
TEST(Selection, ByType) {
    struct Case {
        std::vector<int> groups;
        std::string types;
        std::vector<std::size_t> marks;
    } cases[] = {
        {{0, 0, 1, 1}, "AABA", {1}},
        {{0, 0, 1, 1}, "AAAA", {1, 3}},
        {{0, 0, 0, 1, 1}, "ABAAA", {4}}, // a row of another type starts the count again
        {{0, 0, 0}, "BBB", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(marked(SelectAllOfType(rowsOf(c.groups, c.types), "A")), c.marks) << c.types;
    // The '&' markers are dropped from the caption.
    EXPECT_EQ(typeFromCaption("&Text Doc&ument"), "Text Document");
}

TEST(Selection, JumpsInvertAndTotals) {
    Marks m(12, false);
    m[2] = m[5] = m[9] = true;
    EXPECT_EQ(JumpToPreviousMarked(m), 2u);
    EXPECT_EQ(JumpToNextMarked(m), 5u); // again and again: the reference stays the first mark
    EXPECT_EQ(JumpToNextMarked(Marks(3, false)), std::nullopt);
    EXPECT_EQ(marked(InvertSelection({true, false, true})), (std::vector<std::size_t>{1}));

    auto rows = rowsOf({0, 0, 1, 1, 1});
    rows[0].FileSize = "3000000000";
    Marks marks{true, true, true, false, true};
    // Rows 0, 1, 2 and 4 are marked, so the count is 4 and the bytes are 3000000000 + 3 * 10 =
    // 3000000030, beyond 32 bits.
    auto totals = markedTotals(rows, marks);
    EXPECT_EQ(totals.count, 4u);
    EXPECT_EQ(totals.bytes, 3000000030u);
    // Only group 0 has all its rows marked; row 3 of group 1 is not.
    EXPECT_EQ(fullyMarkedGroups(rows, marks), (std::unordered_set<std::int32_t>{0}));
    // Under a filter only some members show: the one shown member of group 0 marked
    // does not make the group full; all of group 1's members shown and marked does.
    auto whole = rowsOf({0, 0, 1, 1});
    auto shown = rowsOf({0, 1, 1});
    // The whole list is passed along with the shown rows, so fullness is judged against every
    // member of a group.
    EXPECT_EQ(fullyMarkedGroups(shown, {true, true, true}, whole), (std::unordered_set<std::int32_t>{1}));
}

// One row of a keep-rule case: group, path, modification time (-1: unreadable), reference.
struct Row {
    int group;
    std::string path;
    int time = 0;
    bool reference = false;
};

struct KeepCase {
    const char* what;
    std::vector<Row> rows;
    std::vector<std::size_t> marks;
};

std::string withBackslashes(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Each case as written; on Windows also with the rows' paths, then the folder, written with
// '\' (a list file may hold either separator, and the folder may come from elsewhere).
void checkKeepRule(KeepRule rule, const std::vector<KeepCase>& cases, const std::string& folder = {}) {
    struct Spelling {
        const char* label;
        bool rowsBackslashed, folderBackslashed;
    };
    std::vector<Spelling> spellings = {{"as written", false, false}};
#ifdef _WIN32
    spellings.push_back({"rows with '\\'", true, false});
    spellings.push_back({"folder with '\\'", false, true});
#endif
    for (const Spelling& spelling : spellings) {
        for (const auto& c : cases) {
            std::vector<TCloneRecord> rows;
            std::map<std::string, int> times;
            for (const Row& r : c.rows) {
                std::string path = spelling.rowsBackslashed ? withBackslashes(r.path) : r.path;
                // Each row takes its group from the case and its path as spelled, so the lookups
                // below match the spelling.
                TCloneRecord record{path, "10", "T", "", 0, 1, r.group, int(rows.size() + 1), ""};
                record.Reference = r.reference;
                rows.push_back(record);
                times[path] = r.time;
            }
            KeepFacts facts;
            facts.folder = spelling.folderBackslashed ? withBackslashes(folder) : folder;
            // Looks up the time by FileName as spelled, and a negative time in the case becomes an
            // unreadable time (nullopt).
            facts.lastWrite = [&](const TCloneRecord& r) -> std::optional<platform::FileTime> {
                int t = times.at(r.FileName);
                if (t < 0) return std::nullopt;
                return platform::FileTime(std::chrono::seconds(t));
            };
            EXPECT_EQ(marked(MarkAllButKept(rows, rule, facts)), c.marks) << c.what << ", " << spelling.label;
        }
    }
}

// In "a tie keeps the first", group 0's two rows at time 9 keep row 0 and mark row 1, while group
// 1 keeps /d/y (time 2) and marks /c/y, giving {1, 2}.
TEST(KeepRules, Newest) {
    checkKeepRule(KeepRule::Newest,
                  {
                      {"the newest stays", {{0, "/a/x", 5}, {0, "/b/x", 9}, {0, "/c/x", 7}}, {0, 2}},
                      {"a tie keeps the first",
                       {{0, "/a/x", 9}, {0, "/b/x", 9}, {1, "/c/y", 1}, {1, "/d/y", 2}},
                       {1, 2}},
                      {"a newer reference is never marked and never the kept copy",
                       {{0, "/ref/x", 99, true}, {0, "/a/x", 5}, {0, "/b/x", 9}},
                       {1}},
                      {"only one copy outside the references: nothing to mark",
                       {{0, "/ref/x", 1, true}, {0, "/a/x", 5}},
                       {}},
                      {"only references: nothing", {{0, "/r1/x", 1, true}, {0, "/r2/x", 5, true}}, {}},
                      {"an unreadable time is never the kept copy", {{0, "/a/x", -1}, {0, "/b/x", 2}}, {0}},
                      {"no readable time: nothing", {{0, "/a/x", -1}, {0, "/b/x", -1}}, {}},
                  });
}

// In the last case the reference is oldest but is not weighed: /a/x at 5 is kept and /b/x at 9 is
// marked, giving {2}.
TEST(KeepRules, Oldest) {
    checkKeepRule(KeepRule::Oldest,
                  {
                      {"the oldest stays", {{0, "/a/x", 5}, {0, "/b/x", 2}, {0, "/c/x", 7}}, {0, 2}},
                      {"a tie keeps the first", {{3, "/a/x", 2}, {3, "/b/x", 2}}, {1}},
                      {"an older reference changes nothing",
                       {{0, "/a/x", 5}, {0, "/ref/x", 1, true}, {0, "/b/x", 9}},
                       {2}},
                  });
}

// /a/b/x and /c/d/x tie at two folders, so the first is kept and both others are marked.
TEST(KeepRules, DeepestPath) {
    checkKeepRule(KeepRule::DeepestPath,
                  {
                      {"the deepest stays", {{0, "/a/x"}, {0, "/a/b/c/x"}, {0, "/a/b/x"}}, {0, 2}},
                      {"a tie keeps the first", {{0, "/a/b/x"}, {0, "/c/d/x"}, {0, "/e/x"}}, {1, 2}},
                      {"a deeper reference is not kept in place of a copy",
                       {{0, "/a/x"}, {0, "/r/s/t/u/x", 0, true}, {0, "/b/c/x"}},
                       {0}},
                  });
}

// Only the last path part counts: photo.jpg is kept though its path is longest. Three two-byte
// characters count as three, shorter than abcd, so /b/abcd is marked.
TEST(KeepRules, ShortestName) {
    checkKeepRule(
        KeepRule::ShortestName,
        {
            {"the shortest name stays, not the shortest path",
             {{0, "/a/photo (copy).jpg"}, {0, "/very/long/folder/photo.jpg"}, {0, "/b/photo1.jpg"}},
             {0, 2}},
            {"characters, not bytes", {{0, "/a/\xc3\xa9\xc3\xa9\xc3\xa9"}, {0, "/b/abcd"}}, {1}},
            {"a tie keeps the first", {{0, "/a/x1"}, {0, "/b/x2"}, {1, "/a/y"}, {1, "/b/y"}}, {1, 3}},
            {"references are left alone", {{0, "/ref/x", 0, true}, {0, "/a/xx"}, {0, "/b/xxx"}}, {2}},
        });
}

// With folder /keep/, /keeper/x lies outside it, so that group has no kept copy and gets no mark.
// A reference inside the folder does not count as the kept copy either. The final call passes no
// folder at all.
TEST(KeepRules, InChosenFolder) {
    checkKeepRule(
        KeepRule::InFolder,
        {
            {"the copy in the folder stays", {{0, "/other/x"}, {0, "/keep/sub/x"}, {0, "/other2/x"}}, {0, 2}},
            {"two copies in the folder: the first stays",
             {{0, "/keep/x"}, {0, "/keep/y/x"}, {0, "/o/x"}},
             {1, 2}},
            {"no copy in the folder: nothing marked in that group",
             {{0, "/a/x"}, {0, "/b/x"}, {1, "/a/y"}, {1, "/keep/y"}},
             {2}},
            {"a name that only starts like the folder is outside it", {{0, "/keeper/x"}, {0, "/a/x"}}, {}},
            {"a reference in the folder is not the kept copy",
             {{0, "/keep/x", 0, true}, {0, "/a/x"}, {0, "/b/x"}},
             {}},
        },
        "/keep/");
    // Without a folder nothing is marked.
    checkKeepRule(KeepRule::InFolder, {{"no folder", {{0, "/a/x"}, {0, "/b/x"}}, {}}});
}

} // namespace

namespace {

// Groups 0 (reference first), 1 (a reference and one copy), 2 (reference last) and
// 3 (no reference).
std::vector<TCloneRecord> withReferences() {
    auto rows = rowsOf({0, 0, 0, 1, 1, 2, 2, 2, 3, 3});
    for (std::size_t i : {0, 3, 7})
        rows[i].Reference = true;
    return rows;
}

// In "one in each group", group 0 marks row 1, the first row outside the references. Group 1 would
// mark its only copy, row 4, so it gets nothing. Groups 2 and 3 mark rows 5 and 8.
TEST(Selection, NoRuleMarksAReferenceNorLeavesOnlyReferencesUnmarked) {
    const auto rows = withReferences();
    Marks one(rows.size(), false);
    one[1] = true; // by hand
    struct Case {
        const char* rule;
        Marks marks;
        std::vector<std::size_t> expected;
    } cases[] = {
        // Group 1's only other copy would be marked: nothing there.
        {"one in each group", SelectOneInEachGroup(rows), {1, 5, 8}},
        // The copy kept is the first outside the references.
        {"all but one", SelectAllButOneInEachGroup(rows), {2, 6, 9}},
        {"all of a type", SelectAllOfType(rows, "T"), {2, 6, 9}},
        // Every copy outside the references would be marked in groups 0 to 2.
        {"invert nothing", InvertSelection(rows, Marks(rows.size(), false)), {8, 9}},
        {"invert a hand mark", InvertSelection(rows, one), {2, 8, 9}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(marked(c.marks), c.expected) << c.rule;

    // honourReferences drops the mark on reference row 0 and keeps row 1, since row 2 stays
    // unmarked; group 3 has no reference and stays fully marked.
    Marks hand(rows.size(), false);
    hand[0] = hand[1] = hand[8] = hand[9] = true;
    honourReferences(rows, hand);
    EXPECT_EQ(marked(hand), (std::vector<std::size_t>{1, 8, 9})) << "a group without references may be full";
}

} // namespace
