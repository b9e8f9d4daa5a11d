// The version text of the running program, as the window's caption and palvo-export show it.
#pragma once

#include <string>

namespace palvo {

// "major.minor.release (build)" of the program's file version; empty when it has none.
std::string GetAppVersion();

} // namespace palvo
