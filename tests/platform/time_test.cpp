/*
 * Checks conversions between FileTime and FILETIME ticks, local broken-down time, DOS date-time
 * words and TDateTime doubles, plus locale-based formatting and parsing of dates. The FixedZone
 * fixture pins the TZ variable to Europe/Berlin and the Qt default locale to US English so local
 * results are predictable, and puts both back afterwards. utc builds expected instants from UTC
 * calendar fields.
 */
#include "platform/locale_format.h"
#include "platform/time_convert.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace platform;
using namespace std::chrono;

namespace {
// Runs the test body in a fixed time zone and locale, then restores them.
class FixedZone : public ::testing::Test {
protected:
    // tzset makes the C library reread TZ; without it, local conversions would keep the zone
    // loaded earlier.
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        oldTz_ = tz ? tz : "";
        // hadTz_ separates an unset TZ from an empty one, so TearDown can restore either case.
        hadTz_ = tz != nullptr;
        setenv("TZ", "Europe/Berlin", 1);
        tzset();
        oldLocale_ = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override {
        hadTz_ ? setenv("TZ", oldTz_.c_str(), 1) : unsetenv("TZ");
        tzset();
        QLocale::setDefault(oldLocale_);
    }
    std::string oldTz_;
    bool hadTz_ = false;
    QLocale oldLocale_;
};

// Builds a UTC instant from calendar fields, e.g. utc(2026, 3, 4, 16, 5, 9) is 16:05:09 UTC on 4
// March 2026.
FileTime utc(int y, int mo, int d, int h, int mi, int s) {
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s);
}
} // namespace

TEST(TimeConvert, FileTimeRoundTrip) {
    // 1970-01-01 is 116444736000000000 ticks after 1601-01-01.
    EXPECT_EQ(toFileTime(FileTime{}), 116444736000000000ULL);
    FileTime t = utc(2026, 12, 15, 10, 30, 0) + microseconds(1234567);
    // FILETIME counts 100-ns ticks, so the round trip drops the remainder below 100 ns, and the
    // expected value trims that remainder the same way.
    EXPECT_EQ(fromFileTime(toFileTime(t)),
              time_point_cast<FileTime::duration>(t - nanoseconds(t.time_since_epoch().count() % 100)));
    // Out-of-range FILETIMEs clamp instead of wrapping around.
    EXPECT_LT(fromFileTime(0), utc(1700, 1, 1, 0, 0, 0));
    EXPECT_GT(fromFileTime(~0ULL), utc(2200, 1, 1, 0, 0, 0));
}

TEST_F(FixedZone, LocalTimeAndDosDateTime) {
    FileTime summer = utc(2024, 7, 1, 10, 0, 31); // 12:00:31 in Berlin (UTC+2)
    LocalTime l = toLocalTime(summer);
    EXPECT_EQ((std::array{l.year, l.month, l.day, l.hour, l.minute, l.second}),
              (std::array{2024, 7, 1, 12, 0, 31}));
    EXPECT_EQ(fromLocalTime(l), summer);

    std::uint32_t dos = toDosDateTime(summer);
    // The year 2024 is stored as 44 years after 1980 in bits 9 and up, month 7 in bits 5 to 8, and
    // day 1 in bits 0 to 4.
    EXPECT_EQ(dos >> 16, ((2024u - 1980) << 9) | (7 << 5) | 1);
    EXPECT_EQ(dos & 0xffff, (12u << 11) | (0 << 5) | 15); // two-second steps round down
    // 31 seconds is stored as 15 two-second steps, which reads back as 30 seconds.
    EXPECT_EQ(fromDosDateTime(dos), summer - seconds(1));

    // Before 1980 clamps to the first DOS day; invalid fields give nothing.
    EXPECT_EQ(toDosDateTime(utc(1975, 1, 1, 0, 0, 0)), 0x00210000u);
    EXPECT_FALSE(fromDosDateTime(0));                           // month 0, day 0
    EXPECT_FALSE(fromDosDateTime((0x21u << 16) | (24u << 11))); // hour 24
    // February 30 does not exist, so the conversion gives nothing instead of rolling over into
    // March.
    EXPECT_FALSE(fromLocalTime({2023, 2, 30, 0, 0, 0}));
}

TEST_F(FixedZone, DateTimeValue) {
    // TDateTime 45000.5 is 2023-03-15 12:00 local time.
    FileTime t = fromDateTimeValue(45000.5);
    LocalTime l = toLocalTime(t);
    EXPECT_EQ((std::array{l.year, l.month, l.day, l.hour}), (std::array{2023, 3, 15, 12}));
    EXPECT_DOUBLE_EQ(toDateTimeValue(t), 45000.5);
    // TDateTime counts days since 1899-12-30 with the fraction as time of day, so 2.25 is two days
    // on plus six hours.
    EXPECT_DOUBLE_EQ(toDateTimeValue(fromDateTimeValue(2.25)), 2.25); // 1900-01-01 06:00
}

TEST_F(FixedZone, LocaleFormatsReadBack) {
    FileTime t = utc(2026, 3, 4, 16, 5, 9); // 17:05:09 local
    std::string date = formatDate(t);
    EXPECT_NE(date.find("2026"), std::string::npos) << "short dates keep four-digit years: " << date;
    // A parsed short date lands at local midnight of that day, so the day matches but the hour is
    // 0.
    auto back = parseDate(date);
    ASSERT_TRUE(back);
    EXPECT_EQ(toLocalTime(*back).day, 4);
    EXPECT_EQ(toLocalTime(*back).hour, 0);
    // The full form must keep the seconds, because the parsed value has to equal t exactly.
    auto full = parseDateTime(formatDateTime(t));
    ASSERT_TRUE(full) << formatDateTime(t);
    EXPECT_EQ(*full, t);
    EXPECT_FALSE(parseDate("not a date"));
    // US English groups thousands with commas.
    EXPECT_EQ(formatCount(1234567), "1,234,567");
}
