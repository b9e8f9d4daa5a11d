// The local clock and the user's regional short date and long time formats.
#pragma once

#include <ctime>
#include <string>

namespace palvo::platform {

// One reading of the local clock, as local calendar time.
std::tm localNow();

// The user's regional short date and long time formats.
std::string shortDate(const std::tm& time);
std::string longTime(const std::tm& time);

// Reads the regional formats again; the window calls it when the system announces that the
// user changed them (WM_SETTINGCHANGE on Windows). Where the formats are read at start only,
// it does nothing.
void reloadRegionalFormats();

} // namespace palvo::platform
