// The staged write on Linux: the page goes into an unnamed file in the target's folder
// (O_TMPFILE) where the system offers one, else under an exclusive temporary name; complete, it
// gets a temporary name and rename(2) replaces the target with it in one step.
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "platform/StagedName.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

// Claims the first free name ".palvo-<pid>-<n>.tmp" in the folder; 0 or the error code.
template <typename Claim>
int claimFreshName(const std::string& folder, std::string& name, Claim claim) {
    for (unsigned attempt = 0;; ++attempt) {
        std::string candidate = folder;
        candidate += stagedName(static_cast<std::uint32_t>(::getpid()), attempt);
        if (claim(candidate)) {
            name = std::move(candidate);
            return 0;
        }
        if (errno != EEXIST || attempt == stagedNameAttempts)
            return errno;
    }
}

// An unnamed file is made only where it can be linked whatever the kernel allows: by its name
// under /proc, which needs /proc mounted. linkUnnamed tries its descriptor first.
bool canLinkUnnamedFiles() {
    static const bool available = ::access("/proc/self/fd", X_OK) == 0;
    return available;
}

// Links the unnamed file under the name; 0 or the error code. By its descriptor where the kernel
// lets the process that opened the file do so (Linux 6.10 and later, or with privilege), which
// spares the walk of the /proc name. A refusal answers ENOENT, as a missing folder does: the
// /proc name then tells which it was, and a refusal is kept for the rest of the run.
int linkUnnamed(int handle, const std::string& name) {
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(handle, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        if (errno != ENOENT)
            return errno;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(handle);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return errno;
    byDescriptor.store(false, std::memory_order_relaxed);
    return 0;
}

} // namespace

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
}

StagedFile::~StagedFile() {
    if (handle_ >= 0)
        ::close(handle_);
    if (!temporary_.empty() && !placed_)
        ::unlink(temporary_.c_str());
}

int StagedFile::create() {
    // What writing the old page in place kept: a page that may not be written is refused, and
    // the page keeps its permissions. A link at the path is replaced, not followed.
    struct stat old;
    const bool replacesFile = ::lstat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    if (replacesFile && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0)
        return errno;
    if (const int code = createForFreeTarget())
        return code;
    if (replacesFile && ::fchmod(handle_, old.st_mode & 0777) != 0)
        return errno;
    return 0;
}

int StagedFile::createForFreeTarget() {
    // Unnamed, a page that a kill interrupts leaves nothing behind.
    const std::string folder = folderPart(target_);
    if (canLinkUnnamedFiles()) {
        handle_ =
            ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        // File systems without unnamed files answer EOPNOTSUPP, older kernels EISDIR.
        if (handle_ < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return errno;
    }
    // O_EXCL on a fresh name, rather than mkstemp, so the page gets the mode the umask allows.
    if (handle_ < 0) {
        if (const int code = claimFreshName(folder, temporary_, [this](const std::string& name) {
                handle_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
                return handle_ >= 0;
            }))
            return code;
    }
    return 0;
}

int StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(handle_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int StagedFile::finish() {
    if (temporary_.empty()) {
        // Named only from here to the rename; a kill in between leaves a name that the next
        // run's removeStaleStagedFiles recognises.
        if (const int code =
                claimFreshName(folderPart(target_), temporary_, [this](const std::string& name) {
                    if (const int failure = linkUnnamed(handle_, name)) {
                        errno = failure;
                        return false;
                    }
                    return true;
                }))
            return code;
    }
    const int descriptor = handle_;
    handle_ = -1;
    return ::close(descriptor) == 0 ? 0 : errno;
}

int StagedFile::placeAtFreeTarget() {
    if (!temporary_.empty() || handle_ < 0)
        return -1;
    if (linkUnnamed(handle_, target_) != 0)
        return -1;
    placed_ = true;
    const int descriptor = handle_;
    handle_ = -1;
    return ::close(descriptor) == 0 ? 0 : errno;
}

int StagedFile::replaceTarget() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    placed_ = true;
    return 0;
}

void removeStaleStagedFiles(const std::string& folder) {
    const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), ::closedir);
    if (!entries)
        return;
    // Another process writing into the same folder keeps its file; a process that no longer
    // runs cannot, and one of another user is found (EPERM) and left alone.
    while (const dirent* entry = ::readdir(entries.get())) {
        const std::optional<std::uint32_t> found = stagedNameOwner(entry->d_name);
        const auto owner = static_cast<pid_t>(found.value_or(0));
        if (found && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(entries.get()), entry->d_name, 0);
    }
}

} // namespace palvo::platform
