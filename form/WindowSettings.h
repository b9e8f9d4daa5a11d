// The window's choices that are kept for the user from one start to the next: whether Export
// makes the archive. Per user; the Qt settings on Linux, the registry on Windows.
#pragma once

namespace palvo {

// False when the choice was never made or cannot be read.
bool archiveChosen();
// Kept for the next start; a choice that cannot be written is lost without a word: it is a
// convenience, and the export does not depend on it.
void rememberArchiveChoice(bool chosen);

} // namespace palvo
