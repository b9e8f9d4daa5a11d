/*
 * Writes calendar times digit by digit, with no locale involved. The public functions append to
 * the caller's string and differ only in the separator and in how they mark the offset; the date
 * and time themselves come from the same helpers.
 */
#include "archive/IsoTime.h"

#include <charconv>

namespace palvo {

namespace {

// Right only for 0 to 99, as each digit is a single character.
void appendTwoDigits(std::string& line, int value) {
    line += static_cast<char>('0' + value / 10);
    line += static_cast<char>('0' + value % 10);
}

void appendDate(std::string& line, const std::tm& time) {
    const long long year = 1900LL + time.tm_year;
    // Split into two pairs to keep the leading zeros: 999 gives 09 and 99.
    if (year >= 0 && year < 1000) {
        appendTwoDigits(line, static_cast<int>(year / 100));
        appendTwoDigits(line, static_cast<int>(year % 100));
    } else {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, year).ptr;
        line.append(digits, end);
    }
    line += '-';
    appendTwoDigits(line, time.tm_mon + 1);
    line += '-';
    appendTwoDigits(line, time.tm_mday);
}

void appendDateAndTime(std::string& line, const std::tm& time, char between = ' ') {
    appendDate(line, time);
    line += between;
    appendTwoDigits(line, time.tm_hour);
    line += ':';
    appendTwoDigits(line, time.tm_min);
    line += ':';
    appendTwoDigits(line, time.tm_sec);
}

void appendOffset(std::string& line, std::int32_t utcOffsetSeconds) {
    line += utcOffsetSeconds < 0 ? '-' : '+';
    // Widened before the sign is turned, because the lowest 32-bit value has no positive
    // counterpart.
    const std::int64_t magnitude =
        utcOffsetSeconds < 0 ? -std::int64_t{utcOffsetSeconds} : std::int64_t{utcOffsetSeconds};
    appendTwoDigits(line, static_cast<int>(magnitude / 3600));
    line += ':';
    appendTwoDigits(line, static_cast<int>(magnitude / 60 % 60));
    // For 1172 seconds the parts are 0 hours, 19 minutes and 32 seconds, written +00:19:32; whole
    // minutes leave the seconds out.
    if (magnitude % 60 != 0) {
        line += ':';
        appendTwoDigits(line, static_cast<int>(magnitude % 60));
    }
}

} // namespace

void appendIsoTime(std::string& line, const std::tm& time, std::int32_t utcOffsetSeconds) {
    appendDateAndTime(line, time);
    line += " (UTC";
    appendOffset(line, utcOffsetSeconds);
    line += ')';
}

void appendIso8601(std::string& line, const std::tm& time, std::int32_t utcOffsetSeconds) {
    appendDateAndTime(line, time, 'T');
    appendOffset(line, utcOffsetSeconds);
}

void appendUtcIsoTime(std::string& line, const std::tm& time) {
    appendDateAndTime(line, time);
    line += " (UTC)";
}

std::string isoDate(const std::tm& time) {
    std::string date;
    appendDate(date, time);
    return date;
}

} // namespace palvo
