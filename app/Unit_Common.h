// Helpers shared by the program's front ends, the window and the command.
#pragma once

#include <string>

namespace palvo {

// The version text "major.minor.release (build)" of the file version compiled into the program.
std::string GetAppVersion();

// The client's folder under a base folder: base + "/Dalmund/Palvo KVX".
std::string clientStoreFolder(const std::string& base);

// The current path of the user's Documents folder; empty when the system knows none.
std::string documentsFolder();

// An error's message as the error report shows it: a full stop is added when the last
// character's code is above that of the full stop.
std::string errorReportText(const std::string& message);

} // namespace palvo
