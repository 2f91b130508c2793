/*
 * Table tests for three entry-name helpers. Each returns an empty string or nullopt when it
 * accepts the input, so the cases check only whether something came back, never the wording.
 */
#include "zipmanager/entry_names.h"

#include <gtest/gtest.h>

namespace {

using namespace zipmanager;

TEST(EntryNames, NewNamesThatWouldLoseDataOrLeaveTheFolderAreRefused) {
    struct Case {
        const char* name;
        bool refused;
    };
    // Only exactly "." and "..", empty names and names with either slash are refused, so "..." and
    // ".hidden" pass.
    const Case cases[] = {
        {"", true},         {".", true},      {"..", true},   {"a/b.txt", true},  {"a\\b.txt", true},
        {"../x.txt", true}, {"b.txt", false}, {"...", false}, {".hidden", false}, {"naïve é.txt", false},
        {"a b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!newNameProblem(c.name).empty(), c.refused) << '"' << c.name << '"';
}

TEST(EntryNames, RenamesMayNotLandOnAnEntryThatStaysOrOnEachOther) {
    const std::vector<std::string> existing = {"a.txt", "b.txt", "docs/c.txt", "docs/"};
    struct Case {
        std::vector<PlannedRename> renames;
        bool refused;
    };
    // A rename may target a name only when no remaining entry keeps it and no other rename targets
    // it; a swap passes because both sources give up their names.
    const Case cases[] = {
        {{{"a.txt", "b.txt"}}, true},                      // onto an entry that keeps its name
        {{{"a.txt", "B.txt"}}, false},                     // case makes another name
        {{{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}, false}, // a swap frees both names
        {{{"a.txt", "x.txt"}, {"b.txt", "x.txt"}}, true},  // two onto one
        {{{"a.txt", "docs/c.txt"}}, true},                 // into a folder, onto its entry
        {{{"a.txt", "a.txt"}}, false},                     // unchanged
        {{{"docs/c.txt", "c.txt"}}, false},
    };
    for (const Case& c : cases) {
        std::string why = renameProblem(existing, c.renames);
        EXPECT_EQ(!why.empty(), c.refused) << c.renames.front().source << " -> " << c.renames.front().dest;
    }
}

TEST(EntryNames, ByteCountsReadAs64BitOrNotAtAll) {
    struct Case {
        const char* text;
        std::optional<std::uint64_t> value;
    };
    // Units are powers of 1024, in any letter case and with spaces allowed around them.
    // "17179869184 GB" is 2^34 times 2^30, one past the 64-bit range, just like
    // "18446744073709551616".
    const Case cases[] = {
        {"0", 0},
        {"1457664", 1457664},
        {"3221225472", 3221225472ull}, // 3 GB, beyond 32 bits
        {"3 GB", 3ull << 30},
        {" 650mb ", 650ull << 20},
        {"100 KB", 102400},
        {"18446744073709551615", 18446744073709551615ull},
        {"18446744073709551616", std::nullopt},
        {"17179869184 GB", std::nullopt},
        {"", std::nullopt},
        {"-5", std::nullopt},
        {"12 TB", std::nullopt},
        {"1.5 GB", std::nullopt},
        {"GB", std::nullopt},
        {"12 KB x", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseByteCount(c.text), c.value) << '"' << c.text << '"';
}

} // namespace
