// The times of the archive edition: message time stamps as local time with their UTC offset in
// the computer's zone, or as UTC when the user asks for it; tests put a fixed zone in place.
#pragma once

#include "platform/ZonedTime.h"

#include <cstdint>
#include <functional>
#include <string>

namespace palvo {

struct ArchiveClock {
    bool utc = false;
    std::function<platform::ZonedTime(std::int64_t)> zonedTimeOf = platform::zonedTimeOf;
    std::function<std::string()> timeZoneName = platform::timeZoneName;

    // The time of a millisecond time stamp (milliseconds truncated toward zero, as on the
    // classic pages): "2024-03-01 10:30:12 (UTC+01:00)", or "2024-03-01 09:30:12 (UTC)".
    // Returns the offset from UTC in seconds that the time was written with.
    std::int32_t appendTime(std::string& line, std::int64_t milliseconds) const;

    // The offset from UTC in seconds that the time is shown with.
    std::int32_t offsetOf(std::int64_t milliseconds) const;

    // The same time as programs read it: "2024-03-01T10:30:12+01:00".
    std::string iso8601Of(std::int64_t milliseconds) const;

    // The date of a millisecond time stamp in the same zone: "2024-03-01".
    std::string dateOf(std::int64_t milliseconds) const;

    // The zone the times are in, for the page: "UTC", or the computer's zone ("Europe/Oslo").
    std::string zoneLabel() const;
};

} // namespace palvo
