#include "duplicates/scan_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace duplicates;

TEST(ScanSettings, StartRules) {
    struct Case {
        const char* what;
        ScanDialogFilters dialog;
        std::optional<std::uint64_t> min, max;
    } cases[] = {
        {"minimum only", {true, 2, false, 9}, 2000000, std::nullopt},
        {"both boxes", {true, 2, true, 5}, 2046000, 5115000},
        {"maximum only", {false, 2, true, 5}, std::nullopt, 5000000},
        {"no box: the default minimum", {false, 2, false, 5}, 1000000, std::nullopt},
    };
    for (const auto& c : cases) {
        DuplicateScanSettings s;
        applyStartRules(c.dialog, s);
        EXPECT_EQ(s.minSize, c.min) << c.what;
        EXPECT_EQ(s.maxSize, c.max) << c.what;
    }
    // A date box alone lifts the default minimum; both dates apply.
    DuplicateScanSettings s;
    ScanDialogFilters d;
    d.minChecked = false;
    d.fromChecked = true;
    d.from = platform::FileTime(std::chrono::seconds(1000));
    applyStartRules(d, s);
    EXPECT_EQ(s.minSize, std::nullopt);
    EXPECT_EQ(s.changedAfter, d.from);

    d.masksText = "*.docx;*.doc;*.xls;*.xlsx";
    applyStartRules(d, s);
    EXPECT_EQ(s.masks, (std::vector<std::string>{"*.docx", "*.doc", "*.xls", "*.xlsx"}));
    d.masksText = "";
    applyStartRules(d, s);
    EXPECT_EQ(s.masks.size(), 4u); // an empty mask text keeps the previous masks
}

TEST(ScanSettings, Masks) {
    struct Case {
        const char* name;
        const char* mask;
        bool match;
    } cases[] = {
        {"a.txt", "*.*", true},
        {"README", "*.*", true},
        {"a.TXT", "*.txt", true},
        {"a.txt.bak", "*.txt", false},
        {"a.txt", "?.txt", true},
        {"ab.txt", "?.txt", false},
        {"Makefile", "Makefile.*", true},
        {"x.docx", "*.doc", false},
        {"report-2024.pdf", "report*.pdf", true},
        {"aaa", "*a*a*a*", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(matchesMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

} // namespace
