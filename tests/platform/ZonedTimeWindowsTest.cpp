// The time zone of Windows as Wine gives it. Wine takes the zone from TZ in its environment
// (CTest sets it, with the key name Wine chooses for it) and knows each zone's present rules
// only, so the instants of other rules are left to the Linux test.
#include "tests/platform/ZonedTimeCases.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <windows.h>

namespace palvo {
namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

TEST(ZonedTimeWindows, showsTheZonesClockAtTheChanges) {
    const std::string zone = environment("TZ");
    ASSERT_FALSE(zone.empty());
    EXPECT_EQ(platform::timeZoneName(), environment("PALVO_EXPECTED_ZONE"));
    int checked = 0;
    for (const ZonedCase& given : zonedCases) {
        if (given.zone != zone || !given.presentRules)
            continue;
        EXPECT_EQ(described(platform::zonedTimeOf(given.unixSeconds)), given.expected)
            << given.unixSeconds;
        ++checked;
    }
    EXPECT_GT(checked, 0) << "no instants for " << zone;
}

SYSTEMTIME systemTimeOf(std::int64_t unixSeconds) {
    ULARGE_INTEGER ticks{};
    ticks.QuadPart = static_cast<ULONGLONG>((unixSeconds + 11644473600LL) * 10000000LL);
    const FILETIME file{ticks.LowPart, ticks.HighPart};
    SYSTEMTIME system{};
    ::FileTimeToSystemTime(&file, &system);
    return system;
}

std::int64_t secondsOf(const SYSTEMTIME& system) {
    FILETIME file{};
    ::SystemTimeToFileTime(&system, &file);
    ULARGE_INTEGER ticks{};
    ticks.LowPart = file.dwLowDateTime;
    ticks.HighPart = file.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart / 10000000) - 11644473600LL;
}

// Three years in uneven steps, so that every hour of the day and both sides of each change and
// of each New Year are met.
TEST(ZonedTimeWindows, agreesWithTheSystemsOwnConversion) {
    for (std::int64_t instant = 1672531200; instant < 1767225600;
         instant += 7 * 3600 + 13 * 60 + 17) {
        const SYSTEMTIME utc = systemTimeOf(instant);
        SYSTEMTIME local{};
        ASSERT_TRUE(::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local));
        platform::ZonedTime expected{};
        expected.local.tm_year = local.wYear - 1900;
        expected.local.tm_mon = local.wMonth - 1;
        expected.local.tm_mday = local.wDay;
        expected.local.tm_hour = local.wHour;
        expected.local.tm_min = local.wMinute;
        expected.local.tm_sec = local.wSecond;
        expected.local.tm_wday = local.wDayOfWeek;
        const platform::ZonedTime zoned = platform::zonedTimeOf(instant);
        expected.local.tm_yday = zoned.local.tm_yday;
        expected.utcOffsetSeconds = static_cast<std::int32_t>(secondsOf(local) - instant);
        ASSERT_EQ(described(zoned), described(expected)) << instant;
    }
}

struct OutOfRange {
    std::int64_t unixSeconds;
    const char* expected;
};

TEST(ZonedTimeWindows, instantsOutsideTheSystemsYearsAreInUtc) {
    for (const OutOfRange& given : {
             OutOfRange{-11644473601, "1600-12-31 23:59:59 +0 s, weekday 0, day 365"},
             OutOfRange{-62167219200, "0000-01-01 00:00:00 +0 s, weekday 6, day 0"},
             OutOfRange{910670515200, "30828-01-01 00:00:00 +0 s, weekday 6, day 0"},
         })
        EXPECT_EQ(described(platform::zonedTimeOf(given.unixSeconds)), given.expected);
}

} // namespace
} // namespace palvo
