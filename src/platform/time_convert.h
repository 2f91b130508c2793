#pragma once
// File times between the forms the suite meets: system clock, Windows FILETIME
// (100 ns ticks since 1601-01-01 UTC), DOS date-time (local time, 2 s steps, as
// zip entries keep it) and the broken-down local time.
#include "platform/file_info.h"

#include <cstdint>
#include <optional>

namespace platform {

// A local calendar time (what Windows calls SYSTEMTIME).
struct LocalTime {
    int year = 1980; // four digits
    int month = 1;   // 1..12
    int day = 1;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;  // 0..59
    int second = 0;  // 0..59
    int millisecond = 0;
    int dayOfWeek = 0; // 0 Sunday .. 6 Saturday (filled by toLocalTime)

    friend bool operator==(const LocalTime&, const LocalTime&) = default;
};

std::uint64_t toFileTime(FileTime t);
FileTime fromFileTime(std::uint64_t ticks);

// Local time of a point in time, in the user's time zone.
LocalTime toLocalTime(FileTime t);
// The point in time of a local time; nullopt for an impossible date.
std::optional<FileTime> fromLocalTime(const LocalTime& local);

// DOS date (high 16 bits) and time (low 16 bits). Times before 1980 give 1980-01-01 00:00.
std::uint32_t toDosDateTime(FileTime t);
// nullopt for a value that is no valid date (month 0, day 0, hour 24 ...).
std::optional<FileTime> fromDosDateTime(std::uint32_t dosDateTime);

// The Delphi-style TDateTime: days since 1899-12-30, local time, fraction = time of day.
double toDateTimeValue(FileTime t);
FileTime fromDateTimeValue(double value);

} // namespace platform
