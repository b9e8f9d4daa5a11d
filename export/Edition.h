// One edition of the export: the pages it writes for each conversation and what it writes
// after the last one. Every edition runs on the same run, store and block rules; only the
// markup and the files differ.
#pragma once

#include "export/BlockMarkup.h"
#include "export/PageLines.h"

#include <cstdint>
#include <functional>
#include <string>

namespace palvo {

class Edition {
public:
    virtual ~Edition() = default;

    // How this edition writes message blocks.
    virtual BlockMarkup& markup() = 0;

    // Whether the conversation of this contact number is exported at all.
    virtual bool exports(const std::string& contactNumber) const { return !contactNumber.empty(); }

    // Whether a block whose first entry has this time is written; none are left out unless
    // the edition chooses.
    virtual std::function<bool(std::int64_t milliseconds)> blockChoice() const { return {}; }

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
