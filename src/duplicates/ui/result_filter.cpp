#include "duplicates/ui/result_filter.h"

#include "platform/locale_format.h"
#include "platform/time_convert.h"

#include <algorithm>
#include <cctype>

namespace duplicates {
namespace {

bool equalNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Local calendar day as one comparable number.
long dayOf(platform::FileTime t) {
    platform::LocalTime l = platform::toLocalTime(t);
    return long(l.year) * 10000 + l.month * 100 + l.day;
}

} // namespace

FilterOutcome ApplyResultFilter(const std::vector<TCloneRecord>& records, const ResultFilter& filter) {
    FilterOutcome out;
    bool dateAlone = filter.date && !filter.type && !filter.size;
    platform::LocalTime toDay = platform::toLocalTime(filter.to);
    toDay.hour = toDay.minute = toDay.second = toDay.millisecond = 0;
    platform::FileTime toMidnight = platform::fromLocalTime(toDay).value_or(filter.to);
    if (dateAlone && filter.from > toMidnight) {
        out.datesReversed = true;
        return out;
    }
    long fromDay = dayOf(filter.from), lastDay = dayOf(filter.to);
    for (const TCloneRecord& r : records) {
        if (filter.type && !equalNoCase(r.FileType, *filter.type)) continue;
        if (filter.size) {
            // Sizes are 64-bit here, so files of 2 GB and more are tested like any other.
            auto k = static_cast<long long>(r.size() / 1023);
            if (k < filter.size->first || k > filter.size->second) continue;
        }
        if (filter.date) {
            auto d = platform::parseDateTime(r.FileDate);
            if (!d) continue;
            long day = dayOf(*d);
            // Alone, "From" counts with its time of day: a day before that moment fails.
            if (dateAlone) {
                // Alone, "From" keeps its time of day and is compared with the day of d.
                platform::LocalTime dl = platform::toLocalTime(*d);
                dl.hour = dl.minute = dl.second = dl.millisecond = 0;
                platform::FileTime dMidnight = platform::fromLocalTime(dl).value_or(*d);
                if (dMidnight < filter.from || day > lastDay) continue;
            } else if (day < fromDay || day > lastDay) {
                continue;
            }
        }
        TCloneRecord copy = r;
        copy.GroupColor = -1;
        out.copies.push_back(std::move(copy));
    }
    return out;
}

} // namespace duplicates
