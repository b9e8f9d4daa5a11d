// The C library's local time and its LC_TIME formats, set from the environment at start.
#include "platform/LocalClock.h"

#include <array>
#include <cstring>
#include <langinfo.h>

namespace palvo::platform {

namespace {

std::string formatted(const char* format, const std::tm& time) {
    char buffer[256];
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, length);
}

} // namespace

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string shortDate(const std::tm& time) {
    return formatted("%x", time);
}

std::string longTime(const std::tm& time) {
    // The long time of the C locale and of many others, made here as strftime makes it: a page
    // has one per block, and strftime reads its format anew each time.
    const bool inRange = time.tm_hour >= 0 && time.tm_hour <= 23 && time.tm_min >= 0 &&
                         time.tm_min <= 59 && time.tm_sec >= 0 && time.tm_sec <= 60;
    if (inRange && std::strcmp(::nl_langinfo(T_FMT), "%H:%M:%S") == 0) {
        const auto digits = [](int value) {
            return std::array{static_cast<char>('0' + value / 10),
                              static_cast<char>('0' + value % 10)};
        };
        const auto hour = digits(time.tm_hour);
        const auto minute = digits(time.tm_min);
        const auto second = digits(time.tm_sec);
        return {hour[0], hour[1], ':', minute[0], minute[1], ':', second[0], second[1]};
    }
    return formatted("%X", time);
}

// LC_TIME is taken from the environment once, at start.
void reloadRegionalFormats() {
}

} // namespace palvo::platform
