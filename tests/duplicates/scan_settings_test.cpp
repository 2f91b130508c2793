/*
 * Checks that applyStartRules turns the dialog's filter boxes into scan settings: size bounds and
 * the default minimum, whole-day date bounds with both ends included, and the mask list split from
 * its text.
 */
#include "duplicates/scan_settings.h"

#include <gtest/gtest.h>

namespace {

using namespace duplicates;

// Only a ticked box sets a bound, so the first case's 9 leaves maxSize empty. The table expects 2
// to give 2046000 when both boxes are ticked but 2000000 when the minimum box is ticked alone, and
// a minimum of 1000000 when no box is ticked.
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
    // A date box alone lifts the default minimum.
    DuplicateScanSettings s;
    ScanDialogFilters d;
    d.minChecked = false;
    d.fromChecked = true;
    d.from = {2024, 3, 9};
    applyStartRules(d, s);
    EXPECT_EQ(s.minSize, std::nullopt);

    // The text splits at ';' into masks, kept in the order written.
    d.masksText = "*.docx;*.doc;*.xls;*.xlsx";
    applyStartRules(d, s);
    EXPECT_EQ(s.masks, (std::vector<std::string>{"*.docx", "*.doc", "*.xls", "*.xlsx"}));
    d.masksText = "";
    applyStartRules(d, s);
    EXPECT_EQ(s.masks.size(), 4u); // an empty mask text keeps the previous masks
}

TEST(ScanSettings, DatesAreWholeDaysBothIncluded) {
    // The same day in both boxes takes every file changed during that day.
    ScanDialogFilters d;
    d.fromChecked = d.toChecked = true;
    d.from = d.to = {2024, 3, 9, 15, 30}; // a time of day in the pickers does not count
    DuplicateScanSettings s;
    applyStartRules(d, s);
    ASSERT_TRUE(s.changedAfter && s.changedBefore);
    // Makes a local FileTime, to the millisecond, on the given day of the pickers' month.
    auto at = [](int day, int h, int m, int sec, int ms) {
        return *platform::fromLocalTime({2024, 3, day, h, m, sec, ms});
    };
    struct Case {
        const char* what;
        platform::FileTime t;
        bool inside;
    } cases[] = {
        {"midnight at the start", at(9, 0, 0, 0, 0), true},
        {"noon", at(9, 12, 0, 0, 0), true},
        {"the last millisecond", at(9, 23, 59, 59, 999), true},
        {"the next midnight", at(10, 0, 0, 0, 0), false},
        {"the day before", at(8, 23, 59, 59, 999), false},
    };
    // Inside means at or after changedAfter and at or before changedBefore, so each case tests
    // both ends as inclusive.
    for (const auto& c : cases)
        EXPECT_EQ(c.t >= *s.changedAfter && c.t <= *s.changedBefore, c.inside) << c.what;
    // Month and year ends roll over.
    d.to = {2024, 12, 31};
    applyStartRules(d, s);
    // Together these place the end of the last day after 23:59:59.999 yet before the next year's
    // first midnight.
    EXPECT_LT(*s.changedBefore, *platform::fromLocalTime({2025, 1, 1}));
    EXPECT_GT(*s.changedBefore, *platform::fromLocalTime({2024, 12, 31, 23, 59, 59, 999}));
}

} // namespace
