// Loaded into palvo-export by the fault tests (LD_PRELOAD): the file whose name PALVO_VANISHING
// gives is renamed away for the moment in which the program opens it, and back, as a client
// that moves a file away between the export's test of it and its copy. The export tests a
// file relative to its folder without opening it, so only the copy meets the gap.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

using Open = int (*)(const char*, int, ...);

bool isVanishing(const char* path) {
    const char* name = std::getenv("PALVO_VANISHING");
    if (!name || !path)
        return false;
    const std::size_t length = std::strlen(path);
    const std::size_t nameLength = std::strlen(name);
    return length > nameLength && path[length - nameLength - 1] == '/' &&
           std::strcmp(path + length - nameLength, name) == 0;
}

int opened(const char* path, int flags, mode_t mode) {
    static const auto next = reinterpret_cast<Open>(::dlsym(RTLD_NEXT, "open"));
    if (!isVanishing(path))
        return next(path, flags, mode);
    const std::string away = std::string(path) + ".borte";
    if (::rename(path, away.c_str()) != 0)
        return next(path, flags, mode);
    const int result = next(path, flags, mode);
    const int code = errno;
    ::rename(away.c_str(), path);
    errno = code;
    return result;
}

mode_t modeOf(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeOf(flags, arguments);
    va_end(arguments);
    return opened(path, flags, mode);
}

// The same function under the name that programs built for large files call.
extern "C" int open64(const char* path, int flags, ...) __attribute__((alias("open")));
