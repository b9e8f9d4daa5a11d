// One edition of the export: the pages it writes for each conversation and what it writes
// after the last one. Every edition runs on the same run, store and block rules; only the
// markup and the files differ.
#pragma once

#include "export/BlockMarkup.h"
#include "export/PageLines.h"

#include <string>

namespace palvo {

class Edition {
public:
    virtual ~Edition() = default;

    // How this edition writes message blocks.
    virtual BlockMarkup& markup() = 0;

    // The lines that the message blocks of the current conversation go to.
    virtual PageLines& lines() = 0;

    // A conversation with a contact number begins; its message blocks follow.
    virtual void beginConversation(const std::string& contactTitle,
                                   const std::string& contactNumber) = 0;

    // The conversation's last message row is done: its pages are written.
    virtual void endConversation() = 0;

    // After the last conversation, when the run ends without an error.
    virtual void finish() = 0;
};

} // namespace palvo
