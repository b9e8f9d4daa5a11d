// On Windows the attachment's whole path is tested: the file tests there take wide paths of any
// length and have no relative form to save work with.
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"

namespace palvo::platform {

struct DownloadedFolder::State {
    std::string path;
    std::string whole; // kept between calls, so that a test allocates nothing
};

DownloadedFolder::DownloadedFolder(const std::string& dbPath)
    : state_(std::make_unique<State>(State{downloadedFolderOf(dbPath), {}})) {
}

DownloadedFolder::~DownloadedFolder() = default;

bool DownloadedFolder::holdsFile(std::string_view serverId, std::string_view fileName) {
    std::string& whole = state_->whole;
    whole.assign(state_->path);
    whole += pathSeparator;
    whole += serverId;
    whole += pathSeparator;
    whole += fileName;
    return fileExists(whole);
}

} // namespace palvo::platform
