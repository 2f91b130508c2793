#include "platform/wildcard.h"

#include <gtest/gtest.h>

namespace {

using namespace platform;

// One row a text and a mask, one column a tool's flavour: where the columns
// differ, that tool's users rely on the difference.
TEST(Wildcard, EachFlavourMatchesAsItsToolNeeds) {
    struct Case {
        const char* text;
        const char* mask;
        bool junk, duplicates, finder, zip;
    } cases[] = {
        // Common ground: whole text, case ignored (also beyond ASCII), "*" any run, "?" one.
        {"data_0", "*", 1, 1, 1, 1},
        {"", "*", 1, 1, 1, 1},
        {"", "", 1, 1, 1, 1},
        {"a.b", "*.*", 1, 1, 1, 1},
        {"name.", "*.", 1, 1, 1, 1},
        {"name.txt", "*.", 0, 0, 0, 0},
        {"REPORT.DMP", "*.dmp", 1, 1, 1, 1},
        {"x.dmpx", "*.dmp", 0, 0, 0, 0},
        {"notes.txt.bak", "*.txt", 0, 0, 0, 0},
        {"ab.tmp", "??.tmp", 1, 1, 1, 1},
        {"a.tmp", "??.tmp", 0, 0, 0, 0},
        {"ab.txt", "?.txt", 0, 0, 0, 0},
        {"Ärger.LOG", "ä*.log", 1, 1, 1, 1},
        {"ärger.doc", "ÄRGER*", 1, 1, 1, 1},
        {"aaa", "a*a*a", 1, 1, 1, 1},
        {"aa", "a*a*a", 0, 0, 0, 0},
        {"aaa", "*a*a*a*", 1, 1, 1, 1},
        {"abxxcd", "ab*cd", 1, 1, 1, 1},
        {"abxxce", "ab*cd", 0, 0, 0, 0},
        {"report-2024.pdf", "report*.pdf", 1, 1, 1, 1},
        {"[a].txt", "[a].*", 1, 1, 1, 1},
        {"~$doc.docx", "~*.*", 1, 1, 1, 1},
        {"Docs/A.TXT", "docs/a.txt", 1, 1, 1, 1},
        {"other/a.txt", "docs/*.*", 0, 0, 0, 0},
        {"docs/", "docs/", 1, 1, 1, 1},
        // A "*" in a name (allowed on Linux) is still matched by the mask's "*".
        {"*ba", "*a", 1, 1, 1, 1},
        // A byte that is not UTF-8 is not the Latin-1 letter of the same value.
        {"\xE9.txt", "\xC3\xA9.txt", 0, 0, 0, 0},
        {"\xE9.txt", "\xE9.txt", 1, 1, 1, 1},
        // A final ".*" that may match nothing, as Windows reads it.
        {"README", "*.*", 0, 1, 0, 1},
        {"Makefile", "Makefile.*", 0, 1, 0, 1},
        {"zz.abc", "*abc*.*", 0, 1, 0, 1},
        // The finder's two deviations.
        {".txt", "*?.txt", 0, 0, 1, 0},
        {"x", "*??x", 0, 0, 1, 0},
        {"abc", "abc?", 0, 0, 1, 0},
        {"abc", "abc??*", 0, 0, 1, 0},
        // Archive entry paths.
        {"docs/a.txt", " docs\\a.txt ", 0, 0, 0, 1},
        {"docs/a.txt", "docs\\*.*", 0, 0, 0, 1},
        {"docs\\a.txt", "docs/a.txt", 0, 0, 0, 1},
    };
    const std::pair<const char*, unsigned> flavours[] = {
        {"junk", mask::Junk}, {"duplicates", mask::Duplicates}, {"finder", mask::Finder}, {"zip", mask::Zip}};
    for (const Case& c : cases) {
        const bool expected[] = {c.junk, c.duplicates, c.finder, c.zip};
        for (std::size_t f = 0; f < std::size(flavours); ++f) {
            SCOPED_TRACE(std::string(flavours[f].first) + ": \"" + c.text + "\" ~ \"" + c.mask + "\"");
            EXPECT_EQ(matchesMask(c.text, c.mask, flavours[f].second), expected[f]);
            EXPECT_EQ(WildcardMask(c.mask, flavours[f].second).matches(c.text), expected[f]);
        }
    }
}

TEST(Wildcard, AListMatchesWhenAnyMaskDoesAndAnEmptyListNothing) {
    EXPECT_FALSE(WildcardMasks({}, mask::Junk).matches("anything"));
    WildcardMasks onlyEmpty({"", ""}, mask::Junk);
    EXPECT_TRUE(onlyEmpty.empty());
    EXPECT_FALSE(onlyEmpty.matches(""));
    WildcardMasks two({"*.lock", "LOCK"}, mask::Junk);
    EXPECT_TRUE(two.matches("lock"));
    EXPECT_TRUE(two.matches("db.LOCK"));
    EXPECT_FALSE(two.matches("lockfile"));
}

} // namespace
