/*
 * Writes the archive's times and dates in UTC or local time, as the utc flag chooses, and names
 * that same zone in the label.
 */
#include "export/ArchiveClock.h"

#include "export/IsoTime.h"
#include "export/TimeStamp.h"

namespace palvo {

void ArchiveClock::appendTime(std::string& line, std::int64_t milliseconds) const {
    if (utc) {
        appendUtcIsoTime(line, utcTimeOf(milliseconds));
        return;
    }
    // The division drops the fraction: 1999 ms becomes second 1.
    const platform::ZonedTime zoned = zonedTimeOf(milliseconds / 1000);
    appendIsoTime(line, zoned.local, zoned.utcOffsetSeconds);
}

std::string ArchiveClock::dateOf(std::int64_t milliseconds) const {
    return isoDate(utc ? utcTimeOf(milliseconds) : zonedTimeOf(milliseconds / 1000).local);
}

std::string ArchiveClock::zoneLabel() const {
    return utc ? std::string("UTC") : timeZoneName();
}

} // namespace palvo
