// File tests on Linux: stat follows links, so a link counts by its target.
#include "platform/FileSystem.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

const char pathSeparator = '/';

// A path with a NUL in it names nothing: the system would see only the part before it.
bool fileExists(const std::string& path) {
    struct stat status;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0 &&
           !S_ISDIR(status.st_mode);
}

int removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 || errno == ENOENT ? 0 : errno;
}

std::optional<std::uint64_t> fileSize(const std::string& path) {
    struct stat status;
    if (path.find('\0') != std::string::npos || ::stat(path.c_str(), &status) != 0 ||
        S_ISDIR(status.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(status.st_size);
}

bool folderExists(const std::string& path) {
    struct stat status;
    return path.find('\0') == std::string::npos && ::stat(path.c_str(), &status) == 0 &&
           S_ISDIR(status.st_mode);
}

// A colon is an ordinary character of a file name here, not a drive mark.
std::string folderPart(const std::string& fileName) {
    return fileName.substr(0, fileName.rfind('/') + 1);
}

int createFolders(const std::string& path) {
    std::error_code failed;
    std::filesystem::create_directories(path, failed);
    return failed.value();
}

MadeFolder makeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0)
        return {true, 0};
    if (errno == EEXIST)
        return {};
    if (errno != ENOENT)
        return {false, errno};
    return {false, createFolders(path)};
}

int creationFailure(int createCode, int folderCode) {
    return createCode == ENOENT && folderCode != 0 ? folderCode : createCode;
}

std::string engineFileName(const std::string& path) {
    return path;
}

std::string absolutePath(const std::string& path) {
    std::error_code failed;
    const std::filesystem::path absolute = std::filesystem::absolute(path, failed);
    return failed ? path : absolute.string();
}

// Every name but those with "/" or NUL, which the export never makes, can be created.
const std::size_t maximumFileNameLength = 255;

std::size_t fileNamePrefixFitting(std::string_view name, std::size_t units) {
    if (name.size() <= units)
        return name.size();
    std::size_t end = units;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::string creatableFileName(std::string name) {
    return name;
}

std::string fileNameKey(const std::string& name) {
    return name;
}

std::string systemErrorText(int code) {
    return std::strerror(code);
}

} // namespace palvo::platform
