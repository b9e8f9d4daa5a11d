// Without a version record in the executable, the file version is compiled in.
#include "form/Unit_Common.h"

#include "resources/Version.h"

namespace palvo {

std::string GetAppVersion() {
    return std::to_string(version::fileMajor) + '.' + std::to_string(version::fileMinor) + '.' +
           std::to_string(version::fileRelease) + " (" + std::to_string(version::fileBuild) + ')';
}

} // namespace palvo
