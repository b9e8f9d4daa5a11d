// Helpers shared by the program's front ends.
#pragma once

#include <string>

namespace palvo {

// The version text "major.minor.release (build)" of the file version compiled into the program.
std::string GetAppVersion();

} // namespace palvo
