// Paths joined as text with the system's separator, and the file system's answers about them:
// existence tests, folder parts, folder creation and the system's text for an error code.
#pragma once

#include <string>

namespace palvo::platform {

// Separator used wherever the program joins paths as text.
extern const char pathSeparator;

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

} // namespace palvo::platform
