// The filter page's tests over records: type, size in units of 1023 bytes, and
// the date range whose "From" keeps its time of day when the date filter is alone.
#include "duplicates/ui/result_filter.h"
#include "platform/locale_format.h"
#include "platform/time_convert.h"

#include <gtest/gtest.h>

namespace {

using duplicates::ResultFilter;
using duplicates::TCloneRecord;

// Builds a local time on the given day of March 2024. The result of fromLocalTime is dereferenced
// without a check, so each day and hour used must form a valid local time.
platform::FileTime at(int day, int hour) {
    return *platform::fromLocalTime({2024, 3, day, hour, 0, 0, 0});
}

// Every record is dated noon of its day and keeps its size as a decimal string. GroupColor starts
// at 2 so the test can see the filter hand back copies set to -1.
TCloneRecord record(const std::string& name, std::uint64_t bytes, const std::string& type, int day) {
    TCloneRecord r;
    r.FileName = "/x/" + name;
    r.FileSize = std::to_string(bytes);
    r.FileType = type;
    r.FileDate = platform::formatDateTime(at(day, 12));
    r.GroupColor = 2;
    return r;
}

// Drops the three-character "/x/" prefix and keeps the order of the copies, so expectations are
// written as bare names.
std::vector<std::string> names(const duplicates::FilterOutcome& out) {
    std::vector<std::string> n;
    for (const TCloneRecord& r : out.copies)
        n.push_back(r.FileName.substr(3));
    return n;
}

TEST(ResultFilter, TypeSizeAndDateRules) {
    std::vector<TCloneRecord> records{
        record("a", 1023, "plain text document", 10), record("b", 2046, "JPEG image", 11),
        record("c", 5'000'000'000ULL, "JPEG image", 12), record("d", 100, "JPEG image", 13)};
    auto type = [](std::string t) {
        ResultFilter f;
        f.type = t;
        return f;
    };
    auto sizes = [](long long lo, long long hi) {
        ResultFilter f;
        f.size = std::pair{lo, hi};
        return f;
    };
    auto dates = [](platform::FileTime from, platform::FileTime to, std::optional<std::string> t = {}) {
        ResultFilter f;
        f.date = true;
        f.from = from;
        f.to = to;
        f.type = t;
        return f;
    };
    // Sizes in units of 1023 bytes: a is 1 unit, b is 2, and d, under one unit, is 0. c is about
    // 4,887,586 units, inside 4,800,000 to 5,000,000. Every record is dated noon. The "range" case
    // passes c although To is 08:00 on day 12, so To covers its whole day. With a type set, b at
    // noon on day 11 passes a From of 15:00, so From loses its time of day.
    struct Case {
        const char* what;
        ResultFilter filter;
        std::vector<std::string> passed;
        bool reversed = false;
    } cases[] = {
        {"type, other letter case", type("jpeg IMAGE"), {"b", "c", "d"}},
        {"size 1 to 1", sizes(1, 1), {"a"}},
        {"size 0 to 0: below 1023 bytes", sizes(0, 0), {"d"}},
        {"size beyond 2 GB", sizes(4'800'000, 5'000'000), {"c"}},
        {"date alone, same day from midnight", dates(at(11, 0), at(11, 23)), {"b"}},
        {"date alone, same day from 10:00", dates(at(11, 10), at(11, 23)), {}, true},
        {"date alone, range", dates(at(10, 0), at(12, 8)), {"a", "b", "c"}},
        {"date with type over three days", dates(at(11, 15), at(13, 1), "JPEG image"), {"b", "c", "d"}},
    };
    // Each case checks the passed names in order and the reversed flag. It also checks that every
    // copy's GroupColor was reset to -1.
    for (const Case& c : cases) {
        duplicates::FilterOutcome out = duplicates::ApplyResultFilter(records, c.filter);
        EXPECT_EQ(names(out), c.passed) << c.what;
        EXPECT_EQ(out.datesReversed, c.reversed) << c.what;
        for (const TCloneRecord& r : out.copies)
            EXPECT_EQ(r.GroupColor, -1) << c.what;
    }
}

} // namespace
