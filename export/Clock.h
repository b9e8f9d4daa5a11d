// The local clock and the user's regional date and time formats, as the export sees them;
// tests put fixed ones in their place.
#pragma once

#include "platform/LocalClock.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace palvo {

struct Clock {
    std::function<std::tm()> localNow = platform::localNow;
    std::function<std::string(const std::tm&)> shortDate = platform::shortDate;
    std::function<std::string(const std::tm&)> longTime = platform::longTime;

    // Date and time of a calendar time, in the regional formats, joined by one blank.
    void appendDateAndTime(std::string& line, const std::tm& time) const {
        appendDateAndTime(line, shortDate(time), time);
    }
    // The same with the date already made.
    void appendDateAndTime(std::string& line, std::string_view date, const std::tm& time) const {
        line += date;
        line += ' ';
        line += longTime(time);
    }
};

// The same for calendar times one after another, each day's date made once: the regional
// formats are the C library's or the system's, and dear to apply.
class DatesAndTimes {
public:
    explicit DatesAndTimes(const Clock& clock) : clock_(clock) {}

    void append(std::string& line, const std::tm& time) {
        if (!dated_ || time.tm_mday != day_.tm_mday || time.tm_mon != day_.tm_mon ||
            time.tm_year != day_.tm_year) {
            date_ = clock_.shortDate(time);
            day_ = time;
            dated_ = true;
        }
        clock_.appendDateAndTime(line, date_, time);
    }

private:
    const Clock& clock_;
    bool dated_ = false;
    std::tm day_{};
    std::string date_;
};

} // namespace palvo
