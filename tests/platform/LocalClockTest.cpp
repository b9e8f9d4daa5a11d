// The long time of each block, made without strftime where the locale's format allows: the same
// text as strftime's "%X" for every calendar time, in range or not.
#include "platform/LocalClock.h"

#include <clocale>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace palvo {
namespace {

std::string strftimeLongTime(const std::tm& time) {
    char buffer[64];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, "%X", &time));
}

TEST(LongTime, isStrftimesLongTimeForEveryClockReading) {
    ASSERT_NE(std::setlocale(LC_TIME, "C"), nullptr);
    struct Reading {
        int hour, minute, second;
    };
    for (const Reading reading : {Reading{0, 0, 0}, Reading{9, 5, 7}, Reading{12, 30, 45},
                                  Reading{23, 59, 59}, Reading{23, 59, 60}, Reading{24, 0, 0},
                                  Reading{-1, 10, 10}, Reading{7, 61, 3}, Reading{100, 2, 3}}) {
        std::tm time{};
        time.tm_year = 124;
        time.tm_mday = 1;
        time.tm_hour = reading.hour;
        time.tm_min = reading.minute;
        time.tm_sec = reading.second;
        EXPECT_EQ(platform::longTime(time), strftimeLongTime(time))
            << reading.hour << ":" << reading.minute << ":" << reading.second;
    }
}

} // namespace
} // namespace palvo
