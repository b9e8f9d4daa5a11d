// A file copied whole or not at all: the copy is staged beside its target like a page and
// renamed into place, and it keeps the source's modification time.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace palvo::platform {

struct FileCopyResult {
    enum class Failure {
        none,
        gone,     // nothing at the source's path any more
        notAFile, // the source is no regular file: a pipe, a device, a folder
        source,   // opening or reading the source failed otherwise
        target,   // creating the copy or putting it in the target's place
        write,    // writing the copy
        stopped,
    };
    Failure failure = Failure::none;
    int code = 0;            // the system's error code of the failure, if it has one
    bool copied = false;     // false without a failure: the target was up to date
    std::uint64_t bytes = 0; // the size of the copy
};

// Copies the regular file (a link counts by its target) to the target path, making the target's
// folder with its missing parents; the holes of a sparse file stay holes where the system can
// tell them. A target that is a file of the source's size and modification time is left as it
// is; otherwise what killed runs' staged copies left in a folder that was there goes first. A
// failure leaves the target as it was and says what failed. Where stop is given and set, the copy
// ends before its next piece (stopped), leaving the target as it was and no temporary file.
FileCopyResult copyFile(const std::string& source, const std::string& target,
                        const std::atomic<bool>* stop = nullptr);

// What the error code of a failed copy comes to for its reader.
enum class CopyTrouble { noAccess, diskFull, other };
CopyTrouble copyTroubleOf(int code);

} // namespace palvo::platform
