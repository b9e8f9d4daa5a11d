// On Windows the attachment's whole path is tested: the file tests there take wide paths of any
// length and have no relative form to save work with.
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"

namespace palvo::platform {

DownloadedFolder::DownloadedFolder(const std::string& dbPath)
    : path_(dbPath + pathSeparator + "Downloaded") {
}

DownloadedFolder::~DownloadedFolder() = default;

bool DownloadedFolder::holdsFile(std::string_view serverId, std::string_view fileName) {
    relative_.assign(path_);
    relative_ += pathSeparator;
    relative_ += serverId;
    relative_ += pathSeparator;
    relative_ += fileName;
    return fileExists(relative_);
}

} // namespace palvo::platform
