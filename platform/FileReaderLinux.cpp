// The reader on Linux: read(2) into one buffer. Not blocking at the open, so that a named pipe
// at the path fails at once instead of waiting for a writer.
#include "platform/FileReader.h"
#include "platform/OwnedDescriptor.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo::platform {

int readFile(const std::string& path, const std::function<void(std::string_view)>& piece) {
    if (path.find('\0') != std::string::npos)
        return ENOENT;
    const OwnedDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat status;
    if (file.get() < 0 || ::fstat(file.get(), &status) != 0)
        return errno;
    if (!S_ISREG(status.st_mode))
        return S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
    const std::size_t size = readBufferSize(static_cast<std::uint64_t>(status.st_size));
    const auto buffer = std::make_unique_for_overwrite<char[]>(size);
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer.get(), size);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        piece(std::string_view(buffer.get(), static_cast<std::size_t>(got)));
    }
}

} // namespace palvo::platform
