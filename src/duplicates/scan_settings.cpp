/*
 * Turns the scan dialog's filter boxes into the scan settings' size limits, date limits and mask
 * list. The from-date becomes the start of that local day, and the to-date becomes the last tick
 * before the next day starts.
 */
#include "duplicates/scan_settings.h"

#include <chrono>

namespace duplicates {

namespace {

platform::LocalTime dayOnly(const platform::LocalTime& t) {
    return {t.year, t.month, t.day};
}

std::optional<platform::FileTime> startOfDay(const platform::LocalTime& day) {
    return platform::fromLocalTime(dayOnly(day));
}

// The last instant of the day: just before the next day starts (which need not be 24 hours later).
std::optional<platform::FileTime> endOfDay(const platform::LocalTime& day) {
    using namespace std::chrono;
    year_month_day ymd{year(day.year), month(static_cast<unsigned>(day.month)),
                       std::chrono::day(static_cast<unsigned>(day.day))};
    // An impossible date such as February 30 gives no limit.
    if (!ymd.ok()) return std::nullopt;
    // Going through sys_days rolls over months and years: December 31 gives January 1 of the next
    // year.
    year_month_day next{sys_days(ymd) + days(1)};
    auto start =
        platform::fromLocalTime({int(next.year()), int(unsigned(next.month())), int(unsigned(next.day()))});
    if (!start) return std::nullopt;
    return *start - platform::FileTime::duration(1);
}

} // namespace

void applyStartRules(const ScanDialogFilters& d, DuplicateScanSettings& s) {
    // These are reset before the boxes are read, so limits from an earlier Start never carry over.
    s.minSize = 1000000;
    s.maxSize.reset();
    s.changedAfter.reset();
    s.changedBefore.reset();
    auto bytes = [](long long value, std::uint64_t factor) {
        return value <= 0 ? std::uint64_t(0) : static_cast<std::uint64_t>(value) * factor;
    };
    if (d.minChecked || d.maxChecked || d.fromChecked || d.toChecked) {
        s.minSize.reset();
        // With both size boxes checked, minValue 2 and maxValue 5 become 2,046,000 and 5,115,000
        // bytes; otherwise each unit is 1,000,000 bytes.
        const std::uint64_t factor = d.minChecked && d.maxChecked ? 1023000 : 1000000;
        if (d.minChecked) s.minSize = bytes(d.minValue, factor);
        if (d.maxChecked) s.maxSize = bytes(d.maxValue, factor);
        if (d.fromChecked) s.changedAfter = startOfDay(d.from);
        if (d.toChecked) s.changedBefore = endOfDay(d.to);
    }
    if (d.masksText.empty()) return;
    s.masks.clear();
    std::size_t start = 0;
    while (true) {
        std::size_t semi = d.masksText.find(';', start);
        // Each piece between semicolons becomes a mask, empty pieces included; for the last piece,
        // npos - start takes the rest of the text, so "*.jpg;*.png" gives two masks.
        s.masks.push_back(d.masksText.substr(start, semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
}

} // namespace duplicates
