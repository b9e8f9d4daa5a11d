// The operating-system services the program needs: environment folders, file tests, system
// error texts, the local clock and the user's regional date and time formats.
// One implementation file per operating system.
#pragma once

#include <ctime>
#include <string>

namespace palvo::platform {

// Separator used wherever the program joins paths as text.
#ifdef _WIN32
inline constexpr char pathSeparator = '\\';
#else
inline constexpr char pathSeparator = '/';
#endif

// The user's application-data folder (APPDATA on Windows); empty when unknown.
std::string appDataFolder();

// The user's home folder as HOMEPATH names it on Windows; empty when unknown.
std::string homePathFolder();

// True when the path names an existing entry that is not a folder; a link counts by its target.
bool fileExists(const std::string& path);

// True when the path names an existing folder; a link counts by its target.
bool folderExists(const std::string& path);

// Every character of a file name up to and including its last separator (on Windows also a
// drive's colon); empty when it has none.
std::string folderPart(const std::string& fileName);

// Creates the folder with every missing parent. Failure is not reported here: it shows when a
// file is created in it.
void createFolders(const std::string& path);

// The operating system's text for an error code (errno on POSIX, GetLastError on Windows).
std::string systemErrorText(int code);

// One reading of the local clock, as local calendar time.
std::tm localNow();

// The user's regional short date and long time formats.
std::string shortDate(const std::tm& time);
std::string longTime(const std::tm& time);

} // namespace palvo::platform
