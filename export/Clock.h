// The local clock and the user's regional date and time formats, as the export sees them;
// tests put fixed ones in their place.
#pragma once

#include "platform/LocalClock.h"

#include <ctime>
#include <functional>
#include <string>

namespace palvo {

struct Clock {
    std::function<std::tm()> localNow = platform::localNow;
    std::function<std::string(const std::tm&)> shortDate = platform::shortDate;
    std::function<std::string(const std::tm&)> longTime = platform::longTime;

    // Date and time of a calendar time, in the regional formats, joined by one blank.
    void appendDateAndTime(std::string& line, const std::tm& time) const {
        line += shortDate(time);
        line += ' ';
        line += longTime(time);
    }
};

} // namespace palvo
