// The date picture letters as Windows' own date formatting reads them, with the names of the
// user's locale.
#include "platform/DatePicture.h"
#include "platform/Utf16.h"

#include <windows.h>

namespace palvo::platform {

namespace {

std::wstring localeName(LCTYPE item) {
    wchar_t text[128];
    const int length =
        ::GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, item, text, static_cast<int>(std::size(text)));
    return length > 1 ? std::wstring(text, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// The Gregorian era of the user's locale ("A.D.", "e.Kr.", ...).
std::wstring eraName() {
    wchar_t text[64];
    const int length =
        ::GetCalendarInfoEx(LOCALE_NAME_USER_DEFAULT, CAL_GREGORIAN, nullptr, CAL_SERASTRING, text,
                            static_cast<int>(std::size(text)), nullptr);
    return length > 1 ? std::wstring(text, static_cast<std::size_t>(length - 1)) : std::wstring();
}

std::wstring number(int value, int digits) {
    std::wstring text = std::to_wstring(value);
    if (static_cast<int>(text.size()) < digits)
        text.insert(0, static_cast<std::size_t>(digits) - text.size(), L'0');
    return text;
}

// The locale's names count the week from Monday (LOCALE_SDAYNAME1), the tm from Sunday.
std::wstring dayName(int weekday, bool abbreviated) {
    const LCTYPE first = abbreviated ? LOCALE_SABBREVDAYNAME1 : LOCALE_SDAYNAME1;
    return localeName(first + static_cast<LCTYPE>((weekday + 6) % 7));
}

std::wstring monthName(int month, bool abbreviated) {
    const LCTYPE first = abbreviated ? LOCALE_SABBREVMONTHNAME1 : LOCALE_SMONTHNAME1;
    return localeName(first + static_cast<LCTYPE>(month));
}

std::wstring field(wchar_t letter, int count, const std::tm& date) {
    const int year = date.tm_year + 1900;
    switch (letter) {
    case L'd':
        if (count <= 2)
            return number(date.tm_mday, count);
        return dayName(date.tm_wday, count == 3);
    case L'M':
        if (count <= 2)
            return number(date.tm_mon + 1, count);
        return monthName(date.tm_mon, count == 3);
    case L'y':
        // A lone "y" is the year of the century without a leading zero, as "d" is the day.
        if (count <= 2)
            return number(year % 100, count);
        return number(year, 4);
    default:
        return eraName();
    }
}

} // namespace

std::string appliedDatePicture(std::wstring_view picture, const std::tm& date) {
    std::wstring text;
    for (std::size_t at = 0; at < picture.size();) {
        const wchar_t letter = picture[at];
        if (letter == L'\'') {
            // Quoted text up to the next lone quote; inside it, a doubled quote is one quote.
            for (++at; at < picture.size(); ++at) {
                if (picture[at] == L'\'') {
                    if (at + 1 < picture.size() && picture[at + 1] == L'\'') {
                        text += L'\'';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                text += picture[at];
            }
            continue;
        }
        if (letter != L'd' && letter != L'M' && letter != L'y' && letter != L'g') {
            text += letter;
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < picture.size() && picture[end] == letter)
            ++end;
        text += field(letter, static_cast<int>(end - at), date);
        at = end;
    }
    return narrowed(text);
}

} // namespace palvo::platform
