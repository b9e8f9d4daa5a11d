// A file of the program's own for bytes it has to set aside while it works (the parts of a long
// conversation until its last part is known): in a folder of the program's choice, without a
// name where the system allows, and gone when closed or when the program dies.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo::platform {

class ScratchFile {
public:
    // Nothing is created until the first append.
    explicit ScratchFile(std::string folder);
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Appends the bytes at the end; 0 or the operating system's error code.
    int append(std::string_view bytes);

    // The bytes from the offset on, of the length given, in place of what the text held; 0 or
    // the operating system's error code.
    int read(std::uint64_t offset, std::size_t length, std::string& bytes);

    // Bytes appended so far.
    std::uint64_t size() const noexcept { return size_; }

private:
    int create();

    std::string folder_;
    std::intptr_t handle_ = -1; // a file descriptor on POSIX, a HANDLE on Windows
    std::uint64_t size_ = 0;
};

} // namespace palvo::platform
