// fstatat relative to a descriptor of the Downloaded folder. A folder that is missing when the
// run starts is looked for again at every test, so that one made during the run is found.
//
// Most attachments are still on the server, and their ServerId has no folder at all. Once a run
// has met a good number of those, the folder's names are listed, the kernel watching the folder
// (inotify) from before the listing on. While it reports no change at all, a ServerId that was
// not listed still has no folder: its test reads the empty queue of changes instead of looking
// the name up. At the first change the listing is dropped. It is taken only where the file
// system compares names byte for byte.
#include "platform/Descriptor.h"
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <vector>

namespace palvo::platform {

namespace {

// The failed look-ups of a run before the folder's names are listed: a small export never
// lists a large folder.
constexpr int missesBeforeListing = 256;

int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

std::size_t hashOf(std::string_view name) {
    return std::hash<std::string_view>{}(name);
}

// ext4 and tmpfs fold case in folders marked for it; btrfs never does. Others may (vfat, NTFS,
// CIFS, XFS made case-insensitive) or are not all on this machine (NFS, overlays).
bool comparesNamesExactly(int folder) {
    struct statfs system;
    if (::fstatfs(folder, &system) != 0)
        return false;
    switch (static_cast<unsigned long>(system.f_type)) {
    case BTRFS_SUPER_MAGIC:
        return true;
    case EXT4_SUPER_MAGIC:
    case TMPFS_MAGIC: {
        int flags = 0;
        return ::ioctl(folder, FS_IOC_GETFLAGS, &flags) == 0 && !(flags & FS_CASEFOLD_FL);
    }
    default:
        return false;
    }
}

} // namespace

struct DownloadedFolder::State {
    std::string path;
    std::string relative; // kept between calls, so that a test allocates nothing
    Descriptor folder;
    int misses = 0;
    Descriptor changes;             // the kernel's queue of changes, while the listing holds
    std::vector<std::size_t> names; // sorted hashes of the names listed

    void list();
    bool unchanged();
    void dropListing() {
        changes.reset();
        std::vector<std::size_t>().swap(names);
    }
};

// The watch comes first: a name made while the listing is read is a change.
void DownloadedFolder::State::list() {
    Descriptor reading(::openat(folder.fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (reading.fd < 0 || !comparesNamesExactly(reading.fd))
        return;
    changes.reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    const std::string watched = "/proc/self/fd/" + std::to_string(folder.fd);
    if (changes.fd < 0 ||
        ::inotify_add_watch(changes.fd, watched.c_str(), IN_CREATE | IN_MOVED_TO | IN_ONLYDIR) < 0)
        return dropListing();
    DIR* const entries = ::fdopendir(reading.fd);
    if (!entries)
        return dropListing();
    reading.fd = -1; // now closed with the listing
    errno = 0;
    while (const dirent* entry = ::readdir(entries))
        names.push_back(hashOf(entry->d_name));
    const bool complete = errno == 0;
    ::closedir(entries);
    if (!complete || !unchanged())
        return dropListing();
    std::sort(names.begin(), names.end());
}

// Whether the folder has had no name made or moved into it since the watch began; any event
// (an overflow of the queue, the folder removed) counts as a change.
bool DownloadedFolder::State::unchanged() {
    char event[sizeof(inotify_event) + NAME_MAX + 1];
    return ::read(changes.fd, event, sizeof event) < 0 && errno == EAGAIN;
}

DownloadedFolder::DownloadedFolder(const std::string& dbPath) : state_(std::make_unique<State>()) {
    state_->path = dbPath + pathSeparator + "Downloaded";
    state_->folder.reset(openFolder(state_->path));
}

DownloadedFolder::~DownloadedFolder() = default;

bool DownloadedFolder::holdsFile(std::string_view serverId, std::string_view fileName) {
    State& state = *state_;
    // The whole path would be refused as too long; so is the short one, to answer the same.
    if (state.path.size() + 1 + serverId.size() + 1 + fileName.size() >= PATH_MAX)
        return false;
    if (state.folder.fd < 0) {
        state.folder.reset(openFolder(state.path));
        if (state.folder.fd < 0)
            return false;
    }
    // An empty ServerId leaves "Downloaded//<FileName>" in the whole path: the folder itself.
    state.relative.assign(serverId.empty() ? "." : serverId);
    state.relative += pathSeparator;
    state.relative += fileName;
    if (state.relative.find('\0') != std::string::npos)
        return false;
    if (state.changes.fd >= 0 && !serverId.empty() &&
        !std::binary_search(state.names.begin(), state.names.end(), hashOf(serverId))) {
        if (state.unchanged())
            return false;
        state.dropListing();
    }
    struct stat status;
    if (::fstatat(state.folder.fd, state.relative.c_str(), &status, 0) == 0)
        return !S_ISDIR(status.st_mode);
    if (errno == ENOENT && ++state.misses == missesBeforeListing)
        state.list();
    return false;
}

} // namespace palvo::platform
