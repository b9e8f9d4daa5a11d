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

struct DownloadedFolder::State {
    explicit State(const std::string& dbPath)
        : path(downloadedFolderOf(dbPath)), descriptor(openFolder(path)) {}
    ~State() {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    std::string path;
    std::string relative; // kept between calls, so that a test allocates nothing
    int descriptor;
};

DownloadedFolder::DownloadedFolder(const std::string& dbPath)
    : state_(std::make_unique<State>(dbPath)) {
}

DownloadedFolder::~DownloadedFolder() = default;

bool DownloadedFolder::holdsFile(std::string_view serverId, std::string_view fileName) {
    State& state = *state_;
    // The whole path would be refused as too long; so is the short one, to answer the same.
    if (state.path.size() + 1 + serverId.size() + 1 + fileName.size() >= PATH_MAX)
        return false;
    if (state.descriptor < 0 && (state.descriptor = openFolder(state.path)) < 0)
        return false;
    // An empty ServerId leaves "Downloaded//<FileName>" in the whole path: the folder itself.
    state.relative.assign(serverId.empty() ? "." : serverId);
    state.relative += pathSeparator;
    state.relative += fileName;
    struct stat status;
    return state.relative.find('\0') == std::string::npos &&
           ::fstatat(state.descriptor, state.relative.c_str(), &status, 0) == 0 &&
           !S_ISDIR(status.st_mode);
}

} // namespace palvo::platform
