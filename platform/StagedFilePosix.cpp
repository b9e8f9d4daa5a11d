// The staged write on POSIX: an exclusive temporary name beside the target, then rename(2),
// which replaces the target in one step.
#include "platform/StagedFile.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace palvo::platform {

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
}

StagedFile::~StagedFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
    if (!temporary_.empty() && !placed_)
        ::unlink(temporary_.c_str());
}

int StagedFile::create() {
    const std::size_t slash = target_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    // O_EXCL on a fresh name, rather than mkstemp, so the page gets the mode the umask allows.
    for (unsigned attempt = 0;; ++attempt) {
        const std::string candidate = folder + ".palvo-" + std::to_string(::getpid()) + '-' +
                                      std::to_string(attempt) + ".tmp";
        const int descriptor =
            ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            handle_ = descriptor;
            temporary_ = candidate;
            return 0;
        }
        if (errno != EEXIST || attempt == 1000)
            return errno;
    }
}

int StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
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
    const int descriptor = static_cast<int>(handle_);
    handle_ = -1;
    return ::close(descriptor) == 0 ? 0 : errno;
}

int StagedFile::replaceTarget() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    placed_ = true;
    return 0;
}

} // namespace palvo::platform
