// A file written beside its target under a temporary name and put in the target's place only
// when complete, so that the target is never seen half written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo::platform {

class StagedFile {
public:
    explicit StagedFile(std::string target);
    ~StagedFile(); // removes the temporary file unless it replaced the target
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Each step returns 0 or the operating system's error code.
    int create();
    int write(std::string_view bytes);
    int finish(); // flushes and closes the temporary file
    int replaceTarget();

private:
    std::string target_;
    std::string temporary_;
    std::intptr_t handle_ = -1; // a file descriptor on POSIX, a HANDLE on Windows
    bool placed_ = false;
};

} // namespace palvo::platform
