// The text of the general error report, shared by the windows and palvo-export.
#pragma once

#include <string>

namespace palvo {

// An error's message as the error report shows it: a full stop is added when the last
// character's code is above that of the full stop.
std::string errorReportText(const std::string& message);

// The message of the exception being handled, "Unknown error" for one that carries none. Call it
// only inside a catch block.
std::string currentErrorMessage();

} // namespace palvo
