// A file's bytes read in pieces, for whoever digests or scans a file without holding it whole;
// the file is opened strictly for reading and never locked against other programs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace palvo::platform {

// Hands the regular file's bytes in order to the callback, in pieces of at most 1 MiB (none for
// an empty file). Returns 0, or the operating system's error code when the file cannot be
// opened or read (a folder or another entry that is no regular file included); pieces handed on
// before a failure stay handed on. Other programs may read, write, rename or delete the file
// meanwhile.
int readFile(const std::string& path, const std::function<void(std::string_view)>& piece);

// The buffer for a file of this size: the file and a byte more, to meet its end in one read,
// within 4 KiB and 1 MiB. Most attachments are small, and a run reads tens of thousands.
inline std::size_t readBufferSize(std::uint64_t fileSize) {
    constexpr std::uint64_t least = 4096;
    constexpr std::uint64_t most = 1 << 20;
    return static_cast<std::size_t>(std::min(std::max(fileSize + 1, least), most));
}

} // namespace palvo::platform
