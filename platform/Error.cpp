// The form of the errors about one file.
#include "platform/Error.h"

#include "platform/FileSystem.h"

namespace palvo {

namespace {

std::string withoutTrailingStops(std::string text) {
    // Strips any mix of these from the end, so "Denied. \r\n" becomes "Denied"; the empty test
    // comes first because back() needs a character, and text of stops alone ends up empty.
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

} // namespace

std::string fileErrorText(const std::string& action, const std::string& path, int code) {
    return action + " file \"" + platform::absolutePath(path) + "\". " + reasonText(code);
}

std::string reasonText(int code) {
    return withoutTrailingStops(platform::systemErrorText(code));
}

} // namespace palvo
