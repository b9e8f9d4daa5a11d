// fstatat relative to a descriptor of the Downloaded folder. A folder that is missing when the
// run starts is looked for again at every test, so that one made during the run is found.
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"

#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

DownloadedFolder::DownloadedFolder(const std::string& dbPath)
    : path_(dbPath + pathSeparator + "Downloaded"), descriptor_(openFolder(path_)) {
}

DownloadedFolder::~DownloadedFolder() {
    if (descriptor_ >= 0)
        ::close(descriptor_);
}

bool DownloadedFolder::holdsFile(std::string_view serverId, std::string_view fileName) {
    // The whole path would be refused as too long; so is the short one, to answer the same.
    if (path_.size() + 1 + serverId.size() + 1 + fileName.size() >= PATH_MAX)
        return false;
    if (descriptor_ < 0 && (descriptor_ = openFolder(path_)) < 0)
        return false;
    relative_.assign(serverId);
    relative_ += pathSeparator;
    relative_ += fileName;
    struct stat status;
    return relative_.find('\0') == std::string::npos &&
           ::fstatat(descriptor_, relative_.c_str(), &status, 0) == 0 && !S_ISDIR(status.st_mode);
}

} // namespace palvo::platform
