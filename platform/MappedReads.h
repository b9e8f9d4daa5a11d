// Reads through a memory mapping of a file that another program cuts short. The engine maps the
// store, and on Linux a read beyond the file's new end is a fault (SIGBUS) that would end the
// process without a word, in the window as in the command. Once guarded, such a read finds zero
// bytes instead, which the engine takes for a malformed page, and mappedFileShrank() tells why.
// Nothing on Windows, where a file that is mapped cannot be cut short.
#pragma once

namespace palvo::platform {

// Guards every mapping of the process from here on (the first call), and forgets a file cut
// short before: called as a store is opened, so that the word belongs to that store.
void guardMappedReads();

// Whether a guarded read has met the end of a file cut short since the last guardMappedReads().
bool mappedFileShrank() noexcept;

} // namespace palvo::platform
