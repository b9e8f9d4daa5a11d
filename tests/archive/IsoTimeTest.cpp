/*
 * Checks the exact text written for calendar fields that each case fills in by hand. The offset
 * only labels the time: all offset cases expect the same 10:30:12, whatever the offset. One table
 * runs through offsets, another through years, and a single test covers UTC.
 */
#include "archive/IsoTime.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

// Takes year and month as people write them; std::tm counts years from 1900 and months from 0, so
// 2024 and 3 become 124 and 2.
std::tm calendar(int year, int month, int day, int hour, int minute, int second) {
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

struct OffsetCase {
    std::int32_t offsetSeconds;
    const char* expected;
};

class IsoTimeOffset : public ::testing::TestWithParam<OffsetCase> {};

TEST_P(IsoTimeOffset, appendsDateTimeAndSignedOffset) {
    // Starts with text in the line, which must still stand before the time afterwards.
    std::string line = "<time>";
    appendIsoTime(line, calendar(2024, 3, 1, 10, 30, 12), GetParam().offsetSeconds);
    EXPECT_EQ(line, std::string("<time>") + GetParam().expected);
}

// Seconds show only where the offset has some: 1050 is 17 min 30 s, 19800 just 05:30. The sign
// stays when the hours are zero, as for -2.
INSTANTIATE_TEST_SUITE_P(Offsets, IsoTimeOffset,
                         ::testing::Values(OffsetCase{3600, "2024-03-01 10:30:12 (UTC+01:00)"},
                                           OffsetCase{-18000, "2024-03-01 10:30:12 (UTC-05:00)"},
                                           OffsetCase{19800, "2024-03-01 10:30:12 (UTC+05:30)"},
                                           OffsetCase{-34200, "2024-03-01 10:30:12 (UTC-09:30)"},
                                           OffsetCase{0, "2024-03-01 10:30:12 (UTC+00:00)"},
                                           OffsetCase{50400, "2024-03-01 10:30:12 (UTC+14:00)"},
                                           OffsetCase{1050, "2024-03-01 10:30:12 (UTC+00:17:30)"},
                                           OffsetCase{-2, "2024-03-01 10:30:12 (UTC-00:00:02)"}));

TEST(IsoTime, utcTimesSayUtcWithoutAnOffset) {
    std::string line;
    appendUtcIsoTime(line, calendar(2024, 12, 31, 23, 59, 59));
    EXPECT_EQ(line, "2024-12-31 23:59:59 (UTC)");
}

struct DateCase {
    int year;
    const char* expected;
};

class IsoDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(IsoDate, writesAtLeastFourDigitsOfTheYear) {
    EXPECT_EQ(isoDate(calendar(GetParam().year, 1, 9, 0, 0, 0)), GetParam().expected);
}

// Short years are filled with zeros, 5 to 0005; 30828 keeps five digits and -44 is not filled.
INSTANTIATE_TEST_SUITE_P(Years, IsoDate,
                         ::testing::Values(DateCase{2024, "2024-01-09"},
                                           DateCase{999, "0999-01-09"}, DateCase{5, "0005-01-09"},
                                           DateCase{0, "0000-01-09"}, DateCase{-44, "-44-01-09"},
                                           DateCase{30828, "30828-01-09"}));

} // namespace
} // namespace palvo
