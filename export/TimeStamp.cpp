/*
 * Turns the text of a time stamp into a 64-bit number, and such a number into a UTC calendar time.
 * The two steps are separate: a caller parses first and passes the result on. Bad text ends in an
 * Error, while the conversion is plain integer arithmetic that uses neither the time zone nor
 * shared state.
 */
#include "export/TimeStamp.h"

#include "platform/Error.h"

#include <limits>
#include <string>

namespace palvo {

namespace {

int digitValue(char c, bool hexadecimal) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (hexadecimal && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (hexadecimal && c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Days since 1970-01-01 to a proleptic Gregorian date (Howard Hinnant's civil_from_days).
void civilFromDays(std::int64_t days, std::int64_t& year, int& month, int& day) {
    // Counts from 0000-03-01 instead, so that a leap day is the last day of its shifted year. Day
    // 0 becomes 719468: era 4, year 369 of the era, day 306 of that year, shifted month 10, which
    // is 1 January 1970.
    days += 719468;
    // Division truncates toward zero, so negative days are lowered first to round down: -1 gives
    // era -1.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

bool isLeap(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

std::int64_t parseTimeStamp(std::string_view text) {
    const auto invalid = [&text] {
        std::string message = "'";
        message.append(text);
        message += "' is not a valid integer value";
        return Error(message);
    };
    std::size_t at = 0;
    while (at < text.size() && text[at] == ' ')
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
        negative = text[at++] == '-';
    bool hexadecimal = false;
    if (at < text.size() && (text[at] == '$' || text[at] == 'x' || text[at] == 'X')) {
        hexadecimal = true;
        ++at;
    } else if (at + 1 < text.size() && text[at] == '0' &&
               (text[at + 1] == 'x' || text[at + 1] == 'X')) {
        hexadecimal = true;
        at += 2;
    }
    // Nothing after the sign or prefix, as in "-" or "0x", is refused; a lone "0" is not taken for
    // a prefix.
    if (at == text.size())
        throw invalid();

    // Accumulate toward the negative end, which holds one value more than the positive one.
    const std::int64_t base = hexadecimal ? 16 : 10;
    const std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        const int digit = digitValue(text[at], hexadecimal);
        // Tested before multiplying, so that value never overflows. In decimal,
        // -922337203685477580 may still take an 8, which gives exactly the lowest value, but not a
        // 9.
        if (digit < 0 || value < (lowest + digit) / base)
            throw invalid();
        value = value * base - digit;
    }
    if (!negative) {
        if (value == lowest)
            throw invalid();
        value = -value;
    }
    return value;
}

std::tm utcTimeOf(std::int64_t milliseconds) {
    const std::int64_t seconds = milliseconds / 1000;
    std::int64_t days = seconds / 86400;
    std::int64_t secondOfDay = seconds % 86400;
    // Times before 1970 leave a negative remainder: -1500 ms is second -1, which becomes second
    // 86399 of day -1, 23:59:59 on 1969-12-31.
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    std::int64_t year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);

    static constexpr int daysBeforeMonth[] = {0,   31,  59,  90,  120, 151,
                                              181, 212, 243, 273, 304, 334};
    std::tm time{};
    time.tm_year = static_cast<int>(year - 1900);
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = static_cast<int>(secondOfDay / 3600);
    time.tm_min = static_cast<int>(secondOfDay / 60 % 60);
    time.tm_sec = static_cast<int>(secondOfDay % 60);
    // Counted from 0, with the leap day added from March on: 1 March 2024 is 59 + 1 - 1 + 1 = 60.
    time.tm_yday = daysBeforeMonth[month - 1] + day - 1 + (month > 2 && isLeap(year) ? 1 : 0);
    // The remainder may be as low as -6; adding 11, Thursday's 4 plus a week, keeps the sum
    // positive.
    time.tm_wday = static_cast<int>(((days % 7) + 11) % 7); // 1970-01-01 was a Thursday
    return time;
}

} // namespace palvo
