// The environment folders the program starts from.
#pragma once

#include <string>

namespace palvo::platform {

// The user's application-data folder (APPDATA on Windows); empty when unknown.
std::string appDataFolder();

// The user's home folder as HOMEPATH names it on Windows, on the drive that HOMEDRIVE names;
// empty when unknown.
std::string homePathFolder();

} // namespace palvo::platform
