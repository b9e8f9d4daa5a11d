/*
 * Checks the two steps that take a time stamp from text to calendar: parseTimeStamp turns the text
 * into a signed 64-bit number or raises Error, and utcTimeOf splits a number of milliseconds since
 * 1970 into UTC fields. Each step is tested on its own, from tables of values. The accepted and
 * rejected texts together mark the border of the syntax, so a change to the parser may need a row
 * in both tables.
 */
#include "export/TimeStamp.h"

#include "platform/Error.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

struct Accepted {
    const char* text;
    std::int64_t value;
};

class TimeStampAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(TimeStampAccepted, parsesAsSigned64BitInteger) {
    EXPECT_EQ(parseTimeStamp(GetParam().text), GetParam().value);
}

// Blanks may lead, and a sign comes before the hexadecimal prefix: "-$10" is -16. The lowest value
// has a magnitude one above INT64_MAX, so it can't be read as a positive int64_t and then negated.
INSTANTIATE_TEST_SUITE_P(
    Texts, TimeStampAccepted,
    ::testing::Values(Accepted{"1999", 1999}, Accepted{"-1500", -1500}, Accepted{"+42", 42},
                      Accepted{"   1709283600000", 1709283600000}, Accepted{"0", 0},
                      Accepted{"007", 7}, Accepted{"$ff", 255}, Accepted{"xFF", 255},
                      Accepted{"X10", 16}, Accepted{"0x1a", 26}, Accepted{"0XaB", 171},
                      Accepted{"-$10", -16}, Accepted{"+0x10", 16},
                      Accepted{"9223372036854775807", INT64_MAX},
                      Accepted{"-9223372036854775808", INT64_MIN},
                      Accepted{"0x7fffffffffffffff", INT64_MAX}));

class TimeStampRejected : public ::testing::TestWithParam<const char*> {};

TEST_P(TimeStampRejected, raisesNotAValidIntegerValue) {
    const std::string text = GetParam();
    try {
        parseTimeStamp(text);
        FAIL() << "accepted '" << text << "'";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid integer value");
    }
}

// Blanks pass only in front, and a tab doesn't count as one. A prefix needs a digit after it, and
// a number one past either end of the range raises an error instead of wrapping.
INSTANTIATE_TEST_SUITE_P(Texts, TimeStampRejected,
                         ::testing::Values("", " ", "abc", "1999 ", "19.99", "1e3", "--1", "+-1",
                                           "- 1", "$", "0x", "x", "0xg", "12a",
                                           "9223372036854775808", "-9223372036854775809", "\t1999",
                                           "1 999"));

// The year is written in full and months count from 1, while weekday (Sunday is 0) and yearday (1
// January is 0) count as in std::tm.
struct Calendar {
    std::int64_t milliseconds;
    int year, month, day, hour, minute, second, weekday, yearday;
};

class UtcTime : public ::testing::TestWithParam<Calendar> {};

TEST_P(UtcTime, truncatesMillisecondsTowardZero) {
    const Calendar& expected = GetParam();
    const std::tm time = utcTimeOf(expected.milliseconds);
    EXPECT_EQ(time.tm_year + 1900, expected.year);
    EXPECT_EQ(time.tm_mon + 1, expected.month);
    EXPECT_EQ(time.tm_mday, expected.day);
    EXPECT_EQ(time.tm_hour, expected.hour);
    EXPECT_EQ(time.tm_min, expected.minute);
    EXPECT_EQ(time.tm_sec, expected.second);
    EXPECT_EQ(time.tm_wday, expected.weekday);
    EXPECT_EQ(time.tm_yday, expected.yearday);
}

// -1500 ms is -1.5 s, cut to -1 and so 23:59:59; rounding down would give -2 and 23:59:58. 1 March
// 2024 has yearday 60, from 31 + 29 days before it.
INSTANTIATE_TEST_SUITE_P(Stamps, UtcTime,
                         ::testing::Values(Calendar{1999, 1970, 1, 1, 0, 0, 1, 4, 0},
                                           Calendar{-1500, 1969, 12, 31, 23, 59, 59, 3, 364},
                                           Calendar{1709283600000, 2024, 3, 1, 9, 0, 0, 5, 60},
                                           Calendar{951782400000, 2000, 2, 29, 0, 0, 0, 2, 59},
                                           Calendar{253402300799999, 9999, 12, 31, 23, 59, 59, 5,
                                                    364},
                                           Calendar{-62135596800000, 1, 1, 1, 0, 0, 0, 1, 0}));

} // namespace
} // namespace palvo
