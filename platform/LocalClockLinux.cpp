// The C library's local time and its LC_TIME formats, set from the environment at start.
#include "platform/LocalClock.h"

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
    return formatted("%X", time);
}

// LC_TIME is taken from the environment once, at start.
void reloadRegionalFormats() {
}

} // namespace palvo::platform
