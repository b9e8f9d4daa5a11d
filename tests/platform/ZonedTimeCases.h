// What the clocks of a few zones showed at instants around their changes to and from daylight
// saving time, around New Year and on dates with other rules; the tests of both systems read it.
#pragma once

#include "platform/ZonedTime.h"

#include <cstdio>
#include <string>

namespace palvo {

struct ZonedCase {
    const char* zone;
    std::int64_t unixSeconds;
    const char* expected;
    // The zone's present rules give this time too; a system without the zone's history (Wine)
    // can only be held to these.
    bool presentRules;
};

// Every field the contract names, in one line that a failure shows whole.
inline std::string described(const platform::ZonedTime& zoned) {
    const std::tm& t = zoned.local;
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d %+d s, weekday %d, day %d",
                  t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec,
                  static_cast<int>(zoned.utcOffsetSeconds), t.tm_wday, t.tm_yday);
    return text;
}

inline constexpr ZonedCase zonedCases[] = {
    {"Europe/Oslo", 1711846799, "2024-03-31 01:59:59 +3600 s, weekday 0, day 90", true},
    {"Europe/Oslo", 1711846800, "2024-03-31 03:00:00 +7200 s, weekday 0, day 90", true},
    {"Europe/Oslo", 1729990799, "2024-10-27 02:59:59 +7200 s, weekday 0, day 300", true},
    {"Europe/Oslo", 1729990800, "2024-10-27 02:00:00 +3600 s, weekday 0, day 300", true},
    {"Europe/Oslo", 1704065400, "2024-01-01 00:30:00 +3600 s, weekday 1, day 0", true},
    {"Europe/Oslo", -1, "1970-01-01 00:59:59 +3600 s, weekday 4, day 0", true},
    {"Europe/Oslo", 4118083200, "2100-07-01 02:00:00 +7200 s, weekday 4, day 181", true},
    // 1980: summer time from the first Sunday of April to the last Sunday of September.
    {"Europe/Oslo", 323830799, "1980-04-06 01:59:59 +3600 s, weekday 0, day 96", false},
    {"Europe/Oslo", 323830800, "1980-04-06 03:00:00 +7200 s, weekday 0, day 96", false},
    {"America/New_York", 1710053999, "2024-03-10 01:59:59 -18000 s, weekday 0, day 69", true},
    {"America/New_York", 1710054000, "2024-03-10 03:00:00 -14400 s, weekday 0, day 69", true},
    {"America/New_York", 1704078000, "2023-12-31 22:00:00 -18000 s, weekday 0, day 364", true},
    // 2006: summer time still began on the first Sunday of April.
    {"America/New_York", 1143961199, "2006-04-02 01:59:59 -18000 s, weekday 0, day 91", false},
    {"America/New_York", 1143961200, "2006-04-02 03:00:00 -14400 s, weekday 0, day 91", false},
    {"Asia/Kolkata", 1717200000, "2024-06-01 05:30:00 +19800 s, weekday 6, day 152", true},
    {"UTC", 1717200000, "2024-06-01 00:00:00 +0 s, weekday 6, day 152", true},
};

} // namespace palvo
