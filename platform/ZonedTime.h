// The computer's time zone: the local calendar time of an instant with its offset from UTC, by
// the rules that held on that date, and a name of the zone for the pages that show such times.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace palvo::platform {

struct ZonedTime {
    // Date, time of day, weekday and day of the year; other fields as the system gives them.
    std::tm local;
    // Local time minus UTC at that instant, daylight saving included.
    std::int32_t utcOffsetSeconds;
};

// The local time of an instant (seconds since 1970-01-01 UTC; any whole second of a millisecond
// time stamp) in the computer's time zone, with the daylight saving rules of that date as far
// as the system knows them. The zone is read at the first call; a change of the computer's zone
// during a run is not followed. Instants the system cannot convert (before 1601 or after 30827
// on Windows; beyond the C library's range elsewhere) come back as UTC with offset 0.
ZonedTime zonedTimeOf(std::int64_t unixSeconds);

// A name of the computer's time zone for the reader, e.g. "Europe/Oslo" or, on Windows,
// "W. Europe Standard Time"; "lokal tid" where the system names none.
std::string timeZoneName();

} // namespace palvo::platform
