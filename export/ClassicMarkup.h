// The message blocks of the classic pages: floating boxes by id, the time line in the user's
// regional formats (UTC), attachments as file links into the client's Downloaded folder or to
// their copies. Lines from the block rules' steps, nothing else.
#pragma once

#include "export/BlockEntry.h"
#include "export/Clock.h"
#include "export/CopyOutcome.h"
#include "export/PageLines.h"

#include <string>

namespace palvo {

class ClassicMarkup {
public:
    ClassicMarkup(std::string dbPath, const Clock& clock);

    // The lines of one step; a downloaded attachment links its copy where it has one, else its
    // place in the Downloaded folder.
    void append(PageLines& lines, const BlockEntry& entry, const CopyLink* copy = nullptr);

    // The link line of an attachment whose copy failed: the file's name with the reason, or the
    // on-server line where the file was gone.
    static void notCopied(std::string& line, std::string_view fileName, const CopyFailure& failure);

private:
    void downloadedEntry(PageLines& lines, const BlockEntry& entry, const CopyLink* copy);

    std::string dbPath_;
    // The href of the Downloaded folder, made once: an attachment's link adds its own names.
    std::string downloadedHref_;
    std::string names_; // an attachment's part of its path, kept between entries
    std::string namesTarget_;
    DatesAndTimes blockTimes_;
};

} // namespace palvo
