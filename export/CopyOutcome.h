// What becomes of an attachment's copy, as far as a page that links it needs to know: the link
// and the number of the copy behind it, and, where the copy could not be made, why.
#pragma once

#include "platform/FileCopy.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace palvo {

struct CopyLink {
    std::string href; // relative to the folder the copies are made in, before HTML escaping
    std::size_t copy; // the number of the copy, the same for every link to one file
    std::string path; // the same place as a path, "/" between its names, not encoded
};

struct CopyFailure {
    std::string source;
    std::string target;
    platform::FileCopyResult::Failure failure; // gone: the file went since it was tested
    int code;                                  // the system's error code, if there is one
};

// Why the copy was not made, in a few words as a page says them, ASCII only.
std::string_view notCopiedReason(const CopyFailure& failure);

} // namespace palvo
