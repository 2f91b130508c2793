// Dates, times and counts in the user's locale, from Windows's own locale settings.
#include "platform/locale_format.h"
#include "platform/time_convert.h"
#include "platform/win32/nt_calls.h"

#include <cctype>

namespace platform {

using namespace win32;

namespace {

std::wstring localeText(LCTYPE what) {
    wchar_t buffer[128];
    int n = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, what, buffer, 128);
    // The count includes the terminating NUL, so 1 means an empty value and 0 means failure; both
    // give an empty string.
    return n > 1 ? std::wstring(buffer, static_cast<std::size_t>(n - 1)) : std::wstring();
}

// Short formats with two-digit years cannot be read back unambiguously; widen them.
std::wstring shortDateFormat() {
    std::wstring f = localeText(LOCALE_SSHORTDATE);
    // If the locale gives no format, a day-first, four-digit-year pattern is used.
    if (f.empty()) f = L"dd/MM/yyyy";
    if (f.find(L"yyyy") == std::wstring::npos) {
        auto at = f.find(L"yy");
        // Only the first "yy" is widened; for example "d/M/yy" becomes "d/M/yyyy", while
        // "dd/MM/yyyy" is left alone.
        if (at != std::wstring::npos) f.replace(at, 2, L"yyyy");
    }
    return f;
}

std::wstring longTimeFormat() {
    std::wstring f = localeText(LOCALE_STIMEFORMAT);
    return f.empty() ? L"HH:mm:ss" : f;
}

SYSTEMTIME systemTime(FileTime t) {
    LocalTime l = toLocalTime(t);
    // Zero-initialised, so milliseconds stay 0.
    SYSTEMTIME s{};
    s.wYear = static_cast<WORD>(l.year);
    s.wMonth = static_cast<WORD>(l.month);
    s.wDay = static_cast<WORD>(l.day);
    s.wDayOfWeek = static_cast<WORD>(l.dayOfWeek);
    s.wHour = static_cast<WORD>(l.hour);
    s.wMinute = static_cast<WORD>(l.minute);
    s.wSecond = static_cast<WORD>(l.second);
    return s;
}

std::string dateText(FileTime t, DWORD flags, const std::wstring& pattern) {
    SYSTEMTIME s = systemTime(t);
    wchar_t buffer[256];
    // A null pattern makes Windows use the locale's own format for the given flags, such as
    // DATE_LONGDATE.
    int n = GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &s, pattern.empty() ? nullptr : pattern.c_str(),
                            buffer, 256, nullptr);
    return n > 1 ? fromWide({buffer, static_cast<std::size_t>(n - 1)}) : std::string();
}

std::string timeText(FileTime t, DWORD flags, const std::wstring& pattern) {
    SYSTEMTIME s = systemTime(t);
    wchar_t buffer[256];
    int n = GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &s, pattern.empty() ? nullptr : pattern.c_str(),
                            buffer, 256);
    return n > 1 ? fromWide({buffer, static_cast<std::size_t>(n - 1)}) : std::string();
}

// Reads text by a numeric pattern (d, M, y, H, h, m, s, t); literal characters must match.
bool readByPattern(std::wstring_view text, std::wstring_view pattern, LocalTime& out) {
    std::size_t i = 0, p = 0;
    bool pm = false, am = false, twelve = false;
    auto skipSpaces = [&] {
        while (i < text.size() && text[i] == L' ')
            ++i;
    };
    while (p < pattern.size()) {
        wchar_t c = pattern[p];
        // `run` counts repeats of the same pattern letter, so "yyyy" is handled as one field of
        // run 4.
        std::size_t run = 1;
        while (p + run < pattern.size() && pattern[p + run] == c)
            ++run;
        if (c == L'd' || c == L'M' || c == L'y' || c == L'H' || c == L'h' || c == L'm' || c == L's') {
            // "MMM" or "ddd" would need names, so the parse fails; "yyyy" is still allowed.
            if (run > 2 && c != L'y') return false; // month and day names are not read back
            skipSpaces();
            int value = 0, digits = 0;
            // At most 2 digits are read per field, or 4 for a year, so "31122024" parses under
            // "ddMMyyyy" as 31, 12 and 2024.
            while (i < text.size() && iswdigit(text[i]) && digits < (c == L'y' ? 4 : 2)) {
                value = value * 10 + (text[i++] - L'0');
                ++digits;
            }
            if (digits == 0) return false;
            switch (c) {
            case L'd':
                out.day = value;
                break;
            case L'M':
                out.month = value;
                break;
            case L'y':
                // A one- or two-digit year is taken as being in the 2000s, so "24" becomes 2024
                // and "2024" stays as it is.
                out.year = digits <= 2 ? 2000 + value : value;
                break;
            case L'H':
                out.hour = value;
                break;
            case L'h':
                out.hour = value;
                twelve = true;
                break;
            case L'm':
                out.minute = value;
                break;
            default:
                out.second = value;
                break;
            }
        } else if (c == L't') {
            skipSpaces();
            // Only the first letter decides the half of the day, and the rest of the marker is
            // skipped, so "PM", "pm" and "p.m" all count as afternoon up to the dot.
            if (i < text.size() && (text[i] == L'P' || text[i] == L'p')) pm = true;
            if (i < text.size() && (text[i] == L'A' || text[i] == L'a')) am = true;
            while (i < text.size() && iswalpha(text[i]))
                ++i;
        } else if (c == L'\'') {
            // A quoted part of the pattern must appear word for word in the text; `run` is then
            // set to cover both quotes, so `p` jumps past the closing one.
            auto end = pattern.find(L'\'', p + 1);
            if (end == std::wstring_view::npos) return false;
            std::wstring_view literal = pattern.substr(p + 1, end - p - 1);
            if (text.substr(i, literal.size()) != literal) return false;
            i += literal.size();
            run = end - p + 1;
        } else {
            for (std::size_t k = 0; k < run; ++k) {
                // A space in the pattern matches any number of spaces in the text, including none.
                if (c == L' ') {
                    skipSpaces();
                    continue;
                }
                if (i >= text.size() || text[i] != c) return false;
                ++i;
            }
        }
        p += run;
    }
    skipSpaces();
    // These adjustments apply only to a 12-hour field ("h"): "1:05 PM" gives hour 13, "12:00 AM"
    // gives 0, and "12:30 PM" stays 12.
    if (twelve && pm && out.hour < 12) out.hour += 12;
    if (twelve && am && out.hour == 12) out.hour = 0;
    // The text must be used up in full, so any trailing text makes the parse fail.
    return i == text.size();
}

std::wstring trimmed(const std::string& text) {
    std::wstring w = toWide(text);
    while (!w.empty() && iswspace(w.back()))
        w.pop_back();
    std::size_t start = 0;
    while (start < w.size() && iswspace(w[start]))
        ++start;
    return w.substr(start);
}

} // namespace

std::string formatDate(FileTime t, DateStyle style) {
    // Short dates use the widened pattern so that `parseDate` can read them back; long dates use
    // the locale's own long format.
    return style == DateStyle::Short ? dateText(t, 0, shortDateFormat()) : dateText(t, DATE_LONGDATE, {});
}

std::string formatTime(FileTime t, DateStyle style) {
    // Only the Long style keeps seconds, through the locale's time pattern; every other style
    // drops them.
    return style == DateStyle::Long ? timeText(t, 0, longTimeFormat()) : timeText(t, TIME_NOSECONDS, {});
}

std::string formatDateTime(FileTime t) {
    return formatDate(t, DateStyle::Short) + " " + formatTime(t, DateStyle::Long);
}

std::optional<FileTime> parseDate(const std::string& text) {
    LocalTime local;
    // The text is trimmed first, and read against the same widened short pattern that `formatDate`
    // writes.
    if (!readByPattern(trimmed(text), shortDateFormat(), local)) return std::nullopt;
    return fromLocalTime(local);
}

std::optional<FileTime> parseDateTime(const std::string& text) {
    LocalTime local;
    // The date and time are joined by one space, as in `formatDateTime`; if that fails, the date
    // alone is tried and the time is left as `LocalTime`'s default.
    if (readByPattern(trimmed(text), shortDateFormat() + L" " + longTimeFormat(), local))
        return fromLocalTime(local);
    return parseDate(text);
}

std::string shortDatePattern() {
    return fromWide(shortDateFormat());
}

std::string longTimePattern() {
    return fromWide(longTimeFormat());
}

std::string formatCount(long long value) {
    std::wstring digits = std::to_wstring(value);
    NUMBERFMTW format{};
    // These values are in place before the locale is asked for its separators.
    wchar_t decimal[8] = L".", thousand[8] = L",";
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, decimal, 8);
    GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_STHOUSAND, thousand, 8);
    format.NumDigits = 0;
    format.LeadingZero = 1;
    // Groups of three: 1234567 becomes "1,234,567" with a comma separator.
    format.Grouping = 3;
    format.lpDecimalSep = decimal;
    format.lpThousandSep = thousand;
    // Order 1 puts a plain leading minus, so -1234 becomes "-1,234".
    format.NegativeOrder = 1;
    wchar_t buffer[64];
    int n = GetNumberFormatEx(LOCALE_NAME_USER_DEFAULT, 0, digits.c_str(), &format, buffer, 64);
    // If formatting fails, the plain digits are returned, so a count is never empty.
    return n > 1 ? fromWide({buffer, static_cast<std::size_t>(n - 1)}) : std::to_string(value);
}

} // namespace platform
