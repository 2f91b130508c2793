#include "duplicates/scan_settings.h"

#include <cctype>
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
    if (!ymd.ok()) return std::nullopt;
    year_month_day next{sys_days(ymd) + days(1)};
    auto start =
        platform::fromLocalTime({int(next.year()), int(unsigned(next.month())), int(unsigned(next.day()))});
    if (!start) return std::nullopt;
    return *start - platform::FileTime::duration(1);
}

} // namespace

void applyStartRules(const ScanDialogFilters& d, DuplicateScanSettings& s) {
    s.minSize = 1000000;
    s.maxSize.reset();
    s.changedAfter.reset();
    s.changedBefore.reset();
    auto bytes = [](long long value, std::uint64_t factor) {
        return value <= 0 ? std::uint64_t(0) : static_cast<std::uint64_t>(value) * factor;
    };
    if (d.minChecked || d.maxChecked || d.fromChecked || d.toChecked) {
        s.minSize.reset();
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
        s.masks.push_back(d.masksText.substr(start, semi - start));
        if (semi == std::string::npos) break;
        start = semi + 1;
    }
}

namespace {

char fold(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool glob(std::string_view name, std::string_view mask) {
    // Iterative matching with one backtrack point: linear in practice, never exponential.
    std::size_t n = 0, m = 0, starM = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || fold(mask[m]) == fold(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (starM != std::string_view::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*')
        ++m;
    return m == mask.size();
}

} // namespace

bool matchesMask(std::string_view name, std::string_view mask) {
    if (mask == "*.*" || mask == "*") return true;
    if (glob(name, mask)) return true;
    // Windows lets "x.*" match a name without any extension.
    if (mask.size() >= 2 && mask.substr(mask.size() - 2) == ".*" && name.find('.') == std::string_view::npos)
        return glob(name, mask.substr(0, mask.size() - 2));
    return false;
}

} // namespace duplicates
