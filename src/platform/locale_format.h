#pragma once
// The user's default formats for dates and times (from the locale), for showing
// them and for reading text back in the same format.
#include "platform/file_info.h"

#include <optional>
#include <string>

namespace platform {

enum class DateStyle { Short, Long };

std::string formatDate(FileTime t, DateStyle style = DateStyle::Short);
std::string formatTime(FileTime t, DateStyle style = DateStyle::Long);
// Short date, a blank and the long time: what the design calls "date-time text".
std::string formatDateTime(FileTime t);

// Reads text written by formatDate(Short) / formatDateTime back (local time).
// A date alone means its midnight. nullopt when the text does not fit the format.
std::optional<FileTime> parseDate(const std::string& text);
std::optional<FileTime> parseDateTime(const std::string& text);

// The patterns in use, in Qt/ICU notation ("dd/MM/yyyy", "HH:mm:ss"): for UI hints.
std::string shortDatePattern();
std::string longTimePattern();

// "12,345": a count with the locale's thousands separator (the "##,#" of the design).
std::string formatCount(long long value);

} // namespace platform
