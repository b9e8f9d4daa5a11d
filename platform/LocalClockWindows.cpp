// The local clock and the user's short date and long time formats of Windows. The two format
// pictures are read once and again on reloadRegionalFormats(), so a change of the user's
// settings takes effect when the system announces it, from the next date written on.
// Years 1 to 1600 are written too, though the system's calendar starts in 1601.
#include "platform/DatePicture.h"
#include "platform/LocalClock.h"
#include "platform/Utf16.h"

#include <windows.h>

namespace palvo::platform {

namespace {

struct RegionalFormats {
    std::wstring shortDate;
    std::wstring longTime;
};

std::wstring localeText(LCTYPE item) {
    wchar_t text[LOCALE_NAME_MAX_LENGTH * 4];
    const int length =
        ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, static_cast<int>(std::size(text)));
    return length > 1 ? std::wstring(text, static_cast<std::size_t>(length - 1)) : std::wstring();
}

RegionalFormats& formats() {
    static RegionalFormats current{localeText(LOCALE_SSHORTDATE), localeText(LOCALE_STIMEFORMAT)};
    return current;
}

SYSTEMTIME systemTime(const std::tm& time) {
    SYSTEMTIME system{};
    system.wYear = static_cast<WORD>(time.tm_year + 1900);
    system.wMonth = static_cast<WORD>(time.tm_mon + 1);
    system.wDayOfWeek = static_cast<WORD>(time.tm_wday);
    system.wDay = static_cast<WORD>(time.tm_mday);
    system.wHour = static_cast<WORD>(time.tm_hour);
    system.wMinute = static_cast<WORD>(time.tm_min);
    system.wSecond = static_cast<WORD>(time.tm_sec);
    return system;
}

constexpr int firstSystemYear = 1601;

// An empty picture (the setting could not be read) leaves the choice to the system's default
// for the user's locale. A year that SYSTEMTIME cannot hold gives empty text.
template <typename Format>
std::string formatted(Format format, DWORD flags, const std::wstring& picture,
                      const std::tm& time) {
    if (time.tm_year + 1900 < firstSystemYear || time.tm_year + 1900 > 30827)
        return {};
    const SYSTEMTIME system = systemTime(time);
    const wchar_t* given = picture.empty() ? nullptr : picture.c_str();
    wchar_t text[256];
    const int length = format(LOCALE_NAME_USER_DEFAULT, picture.empty() ? flags : 0, &system, given,
                              text, static_cast<int>(std::size(text)));
    return length > 1 ? narrowed(std::wstring_view(text, static_cast<std::size_t>(length - 1)))
                      : std::string();
}

} // namespace

std::tm localNow() {
    SYSTEMTIME now{};
    ::GetLocalTime(&now);
    std::tm local{};
    local.tm_year = now.wYear - 1900;
    local.tm_mon = now.wMonth - 1;
    local.tm_mday = now.wDay;
    local.tm_wday = now.wDayOfWeek;
    local.tm_hour = now.wHour;
    local.tm_min = now.wMinute;
    local.tm_sec = now.wSecond;
    local.tm_isdst = -1;
    return local;
}

// The system refuses dates before 1601 (its calendar starts there): the user's picture is
// applied by the program itself for them, from the year 1 on.
std::string shortDate(const std::tm& time) {
    const int year = time.tm_year + 1900;
    if (year >= 1 && year < firstSystemYear)
        return appliedDatePicture(formats().shortDate, time);
    return formatted(
        [](LPCWSTR locale, DWORD flags, const SYSTEMTIME* date, LPCWSTR picture, LPWSTR text,
           int size) {
            return ::GetDateFormatEx(locale, flags, date, picture, text, size, nullptr);
        },
        DATE_SHORTDATE, formats().shortDate, time);
}

// The time of day does not depend on the date, so one the system accepts stands in for a day
// before 1601, and the system's own rules write the time.
std::string longTime(const std::tm& time) {
    std::tm accepted = time;
    const int year = time.tm_year + 1900;
    if (year >= 1 && year < firstSystemYear)
        accepted.tm_year = 2000 - 1900;
    return formatted(
        [](LPCWSTR locale, DWORD flags, const SYSTEMTIME* clock, LPCWSTR picture, LPWSTR text,
           int size) { return ::GetTimeFormatEx(locale, flags, clock, picture, text, size); },
        0, formats().longTime, accepted);
}

void reloadRegionalFormats() {
    formats() = {localeText(LOCALE_SSHORTDATE), localeText(LOCALE_STIMEFORMAT)};
}

} // namespace palvo::platform
