/*
 * Converts points in time between the system clock, Windows FILETIME ticks, DOS date-time words,
 * broken-down local time and day-count doubles. The DOS and day-count forms are built from
 * toLocalTime and read back through fromLocalTime, so they follow the C library's local time zone
 * rules. Input out of range is clamped, or gives nullopt where the result is optional.
 */
#include "platform/time_convert.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace platform {

namespace {
// 100 ns ticks between 1601-01-01 and 1970-01-01.
constexpr std::int64_t kEpochDifferenceTicks = 116444736000000000LL;
using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>;
// Days between 1899-12-30 and 1970-01-01.
constexpr double kDateTimeEpochDays = 25569.0;
} // namespace

std::uint64_t toFileTime(FileTime t) {
    // E.g. 1970-01-01 gives 116444736000000000; a time before 1601 would go negative and gives 0.
    auto ticks = std::chrono::duration_cast<Ticks>(t.time_since_epoch()).count() + kEpochDifferenceTicks;
    return ticks < 0 ? 0 : static_cast<std::uint64_t>(ticks);
}

FileTime fromFileTime(std::uint64_t ticks) {
    // The clock holds about 1678..2262; FILETIMEs outside that range are clamped, not wrapped.
    constexpr std::int64_t limit = std::numeric_limits<FileTime::rep>::max() / 100 - 1;
    // Ticks above the int64 range are capped first, so the subtraction below cannot overflow.
    std::int64_t t = ticks > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                         ? std::numeric_limits<std::int64_t>::max()
                         : static_cast<std::int64_t>(ticks);
    auto since1970 = Ticks(std::clamp(t - kEpochDifferenceTicks, -limit, limit));
    return FileTime(std::chrono::duration_cast<FileTime::duration>(since1970));
}

LocalTime toLocalTime(FileTime t) {
    // floor, not truncation: 0.3 s before a whole second gives the earlier second plus 700 ms,
    // never a negative millisecond.
    auto secs = std::chrono::floor<std::chrono::seconds>(t);
    std::time_t tt = std::chrono::system_clock::to_time_t(secs);
    std::tm tm{};
#ifdef _WIN32
    localtime_s(&tm, &tt);
#else
    localtime_r(&tt, &tm);
#endif
    LocalTime out;
    // tm counts years from 1900 and months from 0.
    out.year = tm.tm_year + 1900;
    out.month = tm.tm_mon + 1;
    out.day = tm.tm_mday;
    out.hour = tm.tm_hour;
    out.minute = tm.tm_min;
    out.second = tm.tm_sec;
    out.millisecond =
        static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(t - secs).count());
    out.dayOfWeek = tm.tm_wday;
    return out;
}

std::optional<FileTime> fromLocalTime(const LocalTime& local) {
    // Day 31 passes here for every month and is caught after mktime; year and millisecond are not
    // checked.
    if (local.month < 1 || local.month > 12 || local.day < 1 || local.day > 31 || local.hour < 0 ||
        local.hour > 23 || local.minute < 0 || local.minute > 59 || local.second < 0 || local.second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = local.year - 1900;
    tm.tm_mon = local.month - 1;
    tm.tm_mday = local.day;
    tm.tm_hour = local.hour;
    tm.tm_min = local.minute;
    tm.tm_sec = local.second;
    // -1 lets mktime decide whether daylight saving time applies.
    tm.tm_isdst = -1;
    std::time_t tt = std::mktime(&tm);
    // -1 is also a real time, one second before 1970 UTC, so it counts as failure only when the
    // date asked for is not 31 December 1969.
    if (tt == static_cast<std::time_t>(-1) && !(local.year == 1969 && local.month == 12 && local.day == 31))
        return std::nullopt;
    // mktime moves overflowing fields on, e.g. 31 April becomes 1 May, so a changed day or month
    // means the date does not exist.
    if (tm.tm_mday != local.day || tm.tm_mon != local.month - 1) return std::nullopt; // 31 April and the like
    return std::chrono::system_clock::from_time_t(tt) + std::chrono::milliseconds(local.millisecond);
}

std::uint32_t toDosDateTime(FileTime t) {
    LocalTime l = toLocalTime(t);
    // 1980-01-01 00:00 is year 0, month 1, day 1 in the date half, time 0.
    if (l.year < 1980) return (1u << 21) | (1u << 16); // 1980-01-01 00:00:00
    // 2107 is 1980 plus the largest 7-bit year; 58 is the last even second.
    if (l.year > 2107) l = {2107, 12, 31, 23, 59, 58, 0, 0};
    // Year offset in 7 bits from bit 9, month in 4 bits from bit 5, day in 5 bits; e.g. 2024-03-15
    // gives (44 << 9) | (3 << 5) | 15.
    std::uint32_t date = (static_cast<std::uint32_t>(l.year - 1980) << 9) | (l.month << 5) | l.day;
    // Seconds are stored halved, in 2 s steps: 59 becomes 29 and reads back as 58.
    std::uint32_t time = (l.hour << 11) | (l.minute << 5) | (l.second / 2);
    return (date << 16) | time;
}

std::optional<FileTime> fromDosDateTime(std::uint32_t dos) {
    LocalTime l;
    std::uint32_t date = dos >> 16, time = dos & 0xffff;
    l.year = 1980 + static_cast<int>(date >> 9);
    l.month = static_cast<int>((date >> 5) & 0xf);
    l.day = static_cast<int>(date & 0x1f);
    l.hour = static_cast<int>(time >> 11);
    l.minute = static_cast<int>((time >> 5) & 0x3f);
    // Five bits give up to 62 seconds; that, month 0, day 0 or hour 24 and above are rejected by
    // fromLocalTime.
    l.second = static_cast<int>((time & 0x1f) * 2);
    return fromLocalTime(l);
}

double toDateTimeValue(FileTime t) {
    LocalTime l = toLocalTime(t);
    // Days from the civil date (proleptic Gregorian), then the time of day as a fraction.
    int y = l.year - (l.month <= 2);
    int era = (y >= 0 ? y : y - 399) / 400;
    int yoe = y - era * 400;
    int doy = (153 * (l.month + (l.month > 2 ? -3 : 9)) + 2) / 5 + l.day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    double days = era * 146097.0 + doe - 719468.0 + kDateTimeEpochDays;
    double fraction = (l.hour * 3600.0 + l.minute * 60.0 + l.second + l.millisecond / 1000.0) / 86400.0;
    return days + fraction;
}

FileTime fromDateTimeValue(double value) {
    double whole = std::floor(value);
    // The inverse of toDateTimeValue; z counts days from 0000-03-01, e.g. 25569.5 gives z 719468,
    // which is 1970-01-01, with fraction 0.5 giving 12:00.
    long long z = static_cast<long long>(whole - kDateTimeEpochDays) + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    LocalTime l;
    l.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    l.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    l.year = static_cast<int>(yoe + era * 400 + (l.month <= 2));
    // floor above keeps the fraction in [0, 1) even for negative values; rounding can still reach
    // 86400000 ms, hour 24, which the next lines cap at 23:59:59.999.
    long long ms = std::llround((value - whole) * 86400000.0);
    l.hour = static_cast<int>(ms / 3600000);
    l.minute = static_cast<int>(ms / 60000 % 60);
    l.second = static_cast<int>(ms / 1000 % 60);
    l.millisecond = static_cast<int>(ms % 1000);
    if (l.hour > 23) l.hour = 23, l.minute = 59, l.second = 59, l.millisecond = 999;
    // A local time that does not exist gives a default FileTime.
    return fromLocalTime(l).value_or(FileTime{});
}

} // namespace platform
