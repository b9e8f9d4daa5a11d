// One edition of the export: the pages it writes for each conversation and what it writes
// after the last one. Every edition runs on the same run, store and block rules and takes their
// stream of steps; only the markup and the files differ.
#pragma once

#include "export/BlockEntry.h"

#include <cstdint>
#include <functional>
#include <string>

namespace palvo {

class Edition : public EntrySink {
public:
    // Whether the conversation of this contact number is exported at all.
    virtual bool exports(const std::string& contactNumber) const { return !contactNumber.empty(); }

    // Whether a block whose first entry has this time is written; none are left out unless
    // the edition chooses.
    virtual std::function<bool(std::int64_t milliseconds)> blockChoice() const { return {}; }

    // A conversation with a contact number begins; the steps of its message blocks follow.
    virtual void beginConversation(const std::string& contactTitle,
                                   const std::string& contactNumber) = 0;

    // The conversation's last message row is done: its pages are written.
    virtual void endConversation() = 0;

    // After the last conversation, when the run ends without an error.
    virtual void finish() = 0;
};

} // namespace palvo
