// The time zone of Windows with its rules year by year (the dynamic daylight saving data where
// the system has it for the zone, else the zone's present rules), read once per run.
#include "platform/Utf16.h"
#include "platform/ZonedTime.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <unordered_map>
#include <windows.h>

namespace palvo::platform {

namespace {

constexpr std::int64_t secondsFrom1601To1970 = 11644473600;
constexpr std::int64_t ticksPerSecond = 10000000;
// FILETIME runs from 1601 and SYSTEMTIME ends with the year 30827.
constexpr std::int64_t firstSecond = -secondsFrom1601To1970;
constexpr std::int64_t lastSecond = 910670515199; // 30827-12-31 23:59:59
// 400 Gregorian years are 146097 days, a whole number of weeks: shifting an instant by them
// keeps month, day and weekday.
constexpr std::int64_t secondsOf400Years = 146097LL * 86400;

const DYNAMIC_TIME_ZONE_INFORMATION& zone() {
    static const DYNAMIC_TIME_ZONE_INFORMATION read = [] {
        DYNAMIC_TIME_ZONE_INFORMATION information{};
        ::GetDynamicTimeZoneInformation(&information);
        return information;
    }();
    return read;
}

// The zone's rules as they stand for the year. With dynamic daylight saving switched off, the
// system keeps the fixed transition dates of the zone's present information for every year
// (none, where the user has turned daylight saving off).
TIME_ZONE_INFORMATION rulesOfYear(int year) {
    DYNAMIC_TIME_ZONE_INFORMATION dynamic = zone();
    TIME_ZONE_INFORMATION rules{};
    if (!dynamic.DynamicDaylightTimeDisabled &&
        ::GetTimeZoneInformationForYear(static_cast<USHORT>(year), &dynamic, &rules))
        return rules;
    rules.Bias = dynamic.Bias;
    std::copy(std::begin(dynamic.StandardName), std::end(dynamic.StandardName), rules.StandardName);
    rules.StandardDate = dynamic.StandardDate;
    rules.StandardBias = dynamic.StandardBias;
    std::copy(std::begin(dynamic.DaylightName), std::end(dynamic.DaylightName), rules.DaylightName);
    rules.DaylightDate = dynamic.DaylightDate;
    rules.DaylightBias = dynamic.DaylightBias;
    return rules;
}

// Reading a year's rules means reading the registry (a fifth of a millisecond under Wine), and
// a year's rules do not change within a run, so they are kept once read, for every thread. The
// store holds few years; the bound only stops time stamps spread over millennia from growing it.
// (Not a map of each thread's own: destroying a thread_local map as a thread other than the
// main one ends faults in the winpthreads runtime that the program is linked with.)
TIME_ZONE_INFORMATION cachedRulesOfYear(int year) {
    static std::mutex guard;
    static std::unordered_map<int, TIME_ZONE_INFORMATION> known;
    const std::lock_guard lock(guard);
    if (known.size() >= 1000)
        known.clear();
    const auto [at, added] = known.try_emplace(year);
    if (added)
        at->second = rulesOfYear(year);
    return at->second;
}

FILETIME fileTimeOf(std::int64_t unixSeconds) {
    ULARGE_INTEGER ticks{};
    ticks.QuadPart = static_cast<ULONGLONG>((unixSeconds + secondsFrom1601To1970) * ticksPerSecond);
    return {ticks.LowPart, ticks.HighPart};
}

std::int64_t ticksOf(const FILETIME& time) {
    ULARGE_INTEGER ticks{};
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    return static_cast<std::int64_t>(ticks.QuadPart);
}

bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::tm calendarTimeOf(const SYSTEMTIME& system, int yearShift) {
    static constexpr int daysBeforeMonth[] = {0,   31,  59,  90,  120, 151,
                                              181, 212, 243, 273, 304, 334};
    std::tm time{};
    time.tm_year = system.wYear + yearShift - 1900;
    time.tm_mon = system.wMonth - 1;
    time.tm_mday = system.wDay;
    time.tm_hour = system.wHour;
    time.tm_min = system.wMinute;
    time.tm_sec = system.wSecond;
    time.tm_wday = system.wDayOfWeek;
    time.tm_yday = daysBeforeMonth[system.wMonth - 1] + system.wDay - 1 +
                   (system.wMonth > 2 && isLeap(system.wYear) ? 1 : 0);
    time.tm_isdst = -1;
    return time;
}

// UTC for any instant, also outside the years of FILETIME and SYSTEMTIME: moved by whole
// 400-year spans into the years 1601 to 2000, converted there, and the years moved back.
std::tm universalTimeOf(std::int64_t unixSeconds) {
    std::int64_t spans = (unixSeconds - firstSecond) / secondsOf400Years;
    if ((unixSeconds - firstSecond) % secondsOf400Years < 0)
        --spans;
    const FILETIME shifted = fileTimeOf(unixSeconds - spans * secondsOf400Years);
    SYSTEMTIME system{};
    ::FileTimeToSystemTime(&shifted, &system);
    return calendarTimeOf(system, static_cast<int>(spans * 400));
}

} // namespace

ZonedTime zonedTimeOf(std::int64_t unixSeconds) {
    if (unixSeconds < firstSecond || unixSeconds > lastSecond)
        return {universalTimeOf(unixSeconds), 0};
    const FILETIME instant = fileTimeOf(unixSeconds);
    SYSTEMTIME utc{};
    SYSTEMTIME local{};
    if (!::FileTimeToSystemTime(&instant, &utc))
        return {universalTimeOf(unixSeconds), 0};
    TIME_ZONE_INFORMATION rules = cachedRulesOfYear(utc.wYear);
    if (!::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local))
        return {universalTimeOf(unixSeconds), 0};
    // The rules of a year hold for the local times of that year, so an instant whose local
    // year differs from its UTC year (around New Year) is converted again by the local year's.
    if (local.wYear != utc.wYear) {
        const SYSTEMTIME firstGuess = local;
        rules = cachedRulesOfYear(firstGuess.wYear);
        if (!::SystemTimeToTzSpecificLocalTime(&rules, &utc, &local))
            local = firstGuess;
    }
    FILETIME localTime{};
    if (!::SystemTimeToFileTime(&local, &localTime))
        return {universalTimeOf(unixSeconds), 0};
    const auto offset = (ticksOf(localTime) - ticksOf(instant)) / ticksPerSecond;
    return {calendarTimeOf(local, 0), static_cast<std::int32_t>(offset)};
}

std::string timeZoneName() {
    const DYNAMIC_TIME_ZONE_INFORMATION& information = zone();
    if (information.TimeZoneKeyName[0] != L'\0')
        return narrowed(information.TimeZoneKeyName);
    if (information.StandardName[0] != L'\0')
        return narrowed(information.StandardName);
    return "lokal tid";
}

} // namespace palvo::platform
