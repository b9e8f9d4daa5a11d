// A file's bytes read in pieces, for whoever digests or scans a file without holding it whole;
// the file is opened strictly for reading and never locked against other programs.
#pragma once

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

} // namespace palvo::platform
