// A file written beside its target, unnamed or under a temporary name, and put in the target's
// place only when complete, so that the target is never seen half written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo::platform {

class StagedFile {
public:
    // The target's old file, if any, is replaced only where it could have been written in place,
    // and its permissions go to the new file; a link at the target is replaced, not followed.
    explicit StagedFile(std::string target);
    ~StagedFile(); // removes the temporary file unless it replaced the target
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // Each step returns 0 or the operating system's error code.
    int create();
    // In place of create() where nothing can be at the target yet (its folder was just made):
    // the target is not looked at.
    int createForFreeTarget();
    int write(std::string_view bytes);
    int finish(); // names (if unnamed), flushes and closes the temporary file
    int replaceTarget();

    // In place of finish() and replaceTarget() where nothing is at the target: the complete
    // file gets the target's name in one step, with no temporary name. -1 where that cannot be
    // done (something is there, or the system has no unnamed files): finish() and
    // replaceTarget() then do it the usual way.
    int placeAtFreeTarget();

    // The open temporary file between create() and finish() (a file descriptor on POSIX, a
    // HANDLE on Windows), for a writer that hands it to the system itself.
    std::intptr_t handle() const noexcept { return handle_; }

private:
    std::string target_;
    std::string temporary_;
    std::intptr_t handle_ = -1; // a file descriptor on POSIX, a HANDLE on Windows
    bool placed_ = false;
};

// Removes from the folder the temporary files of staged writes whose process no longer runs
// (one killed while it wrote where the system has no unnamed files).
void removeStaleStagedFiles(const std::string& folder);

} // namespace palvo::platform
