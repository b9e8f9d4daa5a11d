// An open file descriptor, closed with its owner: the one owner type of the Linux services.
#pragma once

#include <unistd.h>

namespace palvo::platform {

class OwnedDescriptor {
public:
    explicit OwnedDescriptor(int fd) noexcept : fd_(fd) {}
    ~OwnedDescriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OwnedDescriptor(const OwnedDescriptor&) = delete;
    OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

    int get() const noexcept { return fd_; }

private:
    int fd_;
};

} // namespace palvo::platform
