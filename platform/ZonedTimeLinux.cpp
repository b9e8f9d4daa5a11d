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
std::string belowZoneinfo(std::string_view path) {
    constexpr std::string_view folder = "zoneinfo/";
    const std::size_t at = path.rfind(folder);
    return at == std::string_view::npos ? std::string()
                                        : std::string(path.substr(at + folder.size()));
}

// The zone that an absolute path to a zone file stands for: its part below the zone folder, or
// that of the file it links to (as /etc/localtime does); nothing for other files.
std::string zoneOfFile(const std::string& path) {
    if (std::string below = belowZoneinfo(path); !below.empty())
        return below;
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(path, error);
    return error ? std::string() : belowZoneinfo(target.string());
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
    if (const char* variable = std::getenv("TZ"); variable && *variable) {
        // A leading ':' only tells the C library that the rest names a file of zone data.
        const std::string zone = variable[0] == ':' ? variable + 1 : variable;
        if (!zone.empty() && zone.front() == '/') {
            if (std::string ofFile = zoneOfFile(zone); !ofFile.empty())
                return ofFile;
        }
        if (!zone.empty())
            return zone;
    }
    if (std::string ofFile = zoneOfFile("/etc/localtime"); !ofFile.empty())
        return ofFile;
    std::string line;
    if (std::ifstream file("/etc/timezone"); std::getline(file, line)) {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first != std::string::npos)
            return line.substr(first, line.find_last_not_of(" \t\r") + 1 - first);
    }
    return "lokal tid";
}

} // namespace palvo::platform
