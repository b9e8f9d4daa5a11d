// An unnamed file (O_TMPFILE) in the folder where the system offers one, else a file under a
// fresh name removed again at once: either way nothing of it outlives the program.
#include "platform/ScratchFile.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace palvo::platform {

ScratchFile::ScratchFile(std::string folder) : folder_(std::move(folder)) {
}

ScratchFile::~ScratchFile() {
    if (handle_ >= 0)
        ::close(static_cast<int>(handle_));
}

int ScratchFile::create() {
    // Any failure here, not just a missing O_TMPFILE, leads to the named file below, whose error
    // is the one reported.
    int fd = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) {
        // mkostemp writes the chosen name over the X's in this string, so unlink gets the real
        // name; the file lives on through its descriptor.
        std::string name = folder_ + "/.palvo-scratch-XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::unlink(name.c_str());
    }
    handle_ = fd;
    return 0;
}

int ScratchFile::append(std::string_view bytes) {
    // A failed create() leaves handle_ at -1, so a later append tries again.
    if (handle_ < 0)
        if (const int code = create())
            return code;
    const int fd = static_cast<int>(handle_);
    while (!bytes.empty()) {
        // Writing at size_ needs no file position. With size_ at 100 and 30 of 50 bytes taken,
        // size_ becomes 130 and the next pass writes the other 20 there.
        const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), static_cast<off_t>(size_));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // No progress without an error would repeat forever, so it ends as a full disk.
        if (written == 0)
            return ENOSPC;
        size_ += static_cast<std::uint64_t>(written);
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

int ScratchFile::read(std::uint64_t offset, std::size_t length, std::string& bytes) {
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(static_cast<int>(handle_), bytes.data() + done, length - done,
                                    static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Zero means the range reaches past the end of the file; bytes keeps its full length, but
        // only the first done bytes were read.
        if (got == 0)
            return EIO;
        done += static_cast<std::size_t>(got);
    }
    return 0;
}

} // namespace palvo::platform
