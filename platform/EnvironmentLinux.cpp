// Linux stand-ins for APPDATA and HOMEPATH: the variables themselves when set, else the XDG
// data folder and the home folder.
#include "platform/Environment.h"

#include <cstdlib>

namespace palvo::platform {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::string appDataFolder() {
    if (std::string value = variable("APPDATA"); !value.empty())
        return value;
    if (std::string value = variable("XDG_DATA_HOME"); !value.empty())
        return value;
    if (std::string home = variable("HOME"); !home.empty())
        return home + "/.local/share";
    return {};
}

std::string homePathFolder() {
    if (std::string value = variable("HOMEPATH"); !value.empty())
        return value;
    return variable("HOME");
}

} // namespace palvo::platform
