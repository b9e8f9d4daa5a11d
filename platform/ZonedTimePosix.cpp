// The C library's time zone: TZ when set, else /etc/localtime; the zone's own transitions give
// the daylight saving of every date the zone file covers, and its rule string the dates after.
#include "platform/ZonedTime.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace palvo::platform {

namespace {

// What follows ".../zoneinfo/" in a path to a zone file, or nothing.
std::string zoneBelowZoneinfo(std::string_view path) {
    constexpr std::string_view folder = "zoneinfo/";
    const std::size_t at = path.rfind(folder);
    return at == std::string_view::npos ? std::string()
                                        : std::string(path.substr(at + folder.size()));
}

} // namespace

ZonedTime zonedTimeOf(std::int64_t unixSeconds) {
    // POSIX leaves open whether localtime_r reads TZ; the zone is read once, here.
    static const bool zoneRead = (::tzset(), true);
    static_cast<void>(zoneRead);

    const std::time_t instant = static_cast<std::time_t>(unixSeconds);
    ZonedTime zoned{};
    if (::localtime_r(&instant, &zoned.local)) {
        zoned.utcOffsetSeconds = static_cast<std::int32_t>(zoned.local.tm_gmtoff);
        return zoned;
    }
    zoned.local = std::tm{};
    ::gmtime_r(&instant, &zoned.local);
    return zoned;
}

std::string timeZoneName() {
    // A leading ':' only tells the C library that the rest names a file of zone data.
    if (const char* variable = std::getenv("TZ"); variable && *variable) {
        std::string_view zone = variable;
        if (zone.front() == ':')
            zone.remove_prefix(1);
        if (std::string below = zoneBelowZoneinfo(zone); !below.empty())
            return below;
        if (!zone.empty())
            return std::string(zone);
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::read_symlink("/etc/localtime", error);
    if (!error) {
        if (std::string below = zoneBelowZoneinfo(link.string()); !below.empty())
            return below;
    }
    std::string line;
    if (std::ifstream file("/etc/timezone"); std::getline(file, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    }
    return "lokal tid";
}

} // namespace palvo::platform
