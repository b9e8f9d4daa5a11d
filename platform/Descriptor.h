// An open file descriptor of the POSIX systems, closed when its owner goes.
#pragma once

#include <unistd.h>

namespace palvo::platform {

class Descriptor {
public:
    explicit Descriptor(int value = -1) noexcept : fd(value) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    // Closes the descriptor held, if any, and holds the new one.
    void reset(int value = -1) noexcept {
        if (fd >= 0)
            ::close(fd);
        fd = value;
    }

    int fd;
};

} // namespace palvo::platform
