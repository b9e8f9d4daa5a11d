// Linux stand-ins for the Windows services: XDG folders, POSIX file tests and strerror,
// and the C library's LC_TIME formats.
#include "platform/Platform.h"
#include "platform/StagedFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

// An unset variable and one set to nothing both come back empty, so the callers' fallbacks treat
// them alike.
std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string formatted(const char* format, const std::tm& time) {
    char buffer[256];
    // strftime returns 0 when the result does not fit the 256 bytes and leaves the buffer
    // unspecified, so the string is built from the returned length and is then empty.
    const std::size_t length = std::strftime(buffer, sizeof buffer, format, &time);
    return std::string(buffer, length);
}

} // namespace

std::string appDataFolder() {
    // The first non-empty variable wins; with only HOME=/home/u set, the result is
    // /home/u/.local/share.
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

// A path with a NUL in it names nothing: the system would see only the part before it.
bool fileExists(const std::string& path) {
    struct stat status;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0 &&
           !S_ISDIR(status.st_mode);
}

bool folderExists(const std::string& path) {
    struct stat status;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

std::string folderPart(const std::string& fileName) {
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the result is empty; for
    // "a/b.txt" it finds 1 and keeps two characters, "a/".
    return fileName.substr(0, fileName.rfind('/') + 1);
}

void createFolders(const std::string& path) {
    std::error_code ignored;
    // The error_code overload keeps a file system failure from being thrown at the caller.
    std::filesystem::create_directories(path, ignored);
}

std::string systemErrorText(int code) {
    return std::strerror(code);
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    return local;
}

std::string shortDate(const std::tm& time) {
    return formatted("%x", time);
}

std::string longTime(const std::tm& time) {
    return formatted("%X", time);
}

} // namespace palvo::platform

namespace palvo::platform {

StagedFile::StagedFile(std::string target) : target_(std::move(target)) {
}

StagedFile::~StagedFile() {
    // The name is removed only if create() claimed one and the rename did not happen; after a
    // rename the file belongs to the target.
    if (descriptor_ >= 0)
        ::close(descriptor_);
    if (!temporary_.empty() && !placed_)
        ::unlink(temporary_.c_str());
}

int StagedFile::create() {
    // Keeping the temporary file in the target's own folder lets rename() work within one
    // directory; for "out/page.htm" the folder is "out/", and without a slash it is empty, so the
    // candidate is relative to the working directory.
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
            descriptor_ = descriptor;
            temporary_ = candidate;
            return 0;
        }
        // Only a taken name leads to another try, with attempts 0 to 1000; other errors are
        // returned at once.
        if (errno != EEXIST || attempt == 1000)
            return errno;
    }
}

int StagedFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write may take fewer bytes than offered, so the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int StagedFile::finish() {
    const int descriptor = descriptor_;
    // Cleared before closing, so that the destructor does not close the same number again, even
    // when close() reports an error.
    descriptor_ = -1;
    return ::close(descriptor) == 0 ? 0 : errno;
}

int StagedFile::replaceTarget() {
    if (::rename(temporary_.c_str(), target_.c_str()) != 0)
        return errno;
    // Set only after a successful rename; until then the destructor still removes the temporary
    // file.
    placed_ = true;
    return 0;
}

} // namespace palvo::platform
