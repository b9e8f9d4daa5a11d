/*
 * Turns message time stamps into text, in UTC or in the zone that zonedTimeOf answers for. Local
 * time and offset come from the same lookup, so they agree across a change to summer time.
 */
#include "archive/ArchiveClock.h"

#include "archive/IsoTime.h"
#include "export/TimeStamp.h"

namespace palvo {

std::int32_t ArchiveClock::appendTime(std::string& line, std::int64_t milliseconds) const {
    if (utc) {
        appendUtcIsoTime(line, utcTimeOf(milliseconds));
        return 0;
    }
    // The zone lookup takes whole seconds, utcTimeOf milliseconds: 1709285412999 is looked up as
    // 1709285412.
    const platform::ZonedTime zoned = zonedTimeOf(milliseconds / 1000);
    appendIsoTime(line, zoned.local, zoned.utcOffsetSeconds);
    return zoned.utcOffsetSeconds;
}

std::int32_t ArchiveClock::offsetOf(std::int64_t milliseconds) const {
    return utc ? 0 : zonedTimeOf(milliseconds / 1000).utcOffsetSeconds;
}

std::string ArchiveClock::iso8601Of(std::int64_t milliseconds) const {
    std::string text;
    if (utc) {
        appendIso8601(text, utcTimeOf(milliseconds), 0);
    } else {
        const platform::ZonedTime zoned = zonedTimeOf(milliseconds / 1000);
        appendIso8601(text, zoned.local, zoned.utcOffsetSeconds);
    }
    return text;
}

// The zone decides the day: 23:30 UTC on 1 March is already 2 March at UTC+01:00.
std::string ArchiveClock::dateOf(std::int64_t milliseconds) const {
    return isoDate(utc ? utcTimeOf(milliseconds) : zonedTimeOf(milliseconds / 1000).local);
}

// The archive's record keeps this label, and later runs compare it with "UTC" to set utc again.
std::string ArchiveClock::zoneLabel() const {
    return utc ? std::string("UTC") : timeZoneName();
}

} // namespace palvo
