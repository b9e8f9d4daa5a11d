// The steps that the store gives for one conversation, kept as one block of bytes: their digest,
// which the record keeps, and the steps again where the conversation must be merged. Where the
// digest equals the one the record kept from the run before, under the same settings, this run
// changes nothing in the conversation.
#pragma once

#include "export/BlockEntry.h"
#include "export/Sha256.h"

#include <functional>
#include <string>
#include <string_view>

namespace palvo {

class StoreSteps {
public:
    // The steps start over, with the run's settings that shape what they give. Steps not kept
    // for replay() are hashed as they come, so that a long conversation holds no more than a
    // piece of them.
    void begin(std::string_view settings, bool kept);

    void add(const BlockEntry& step);

    // The SHA-256 in hexadecimal of the settings and the steps; add() takes no more steps.
    std::string digest();

    // Each step kept again, in order, as add() took it; valid during the call.
    void replay(const std::function<void(const BlockEntry&)>& take) const;

private:
    Sha256 hash_;
    std::string bytes_;
    std::size_t stepsBegin_ = 0; // after the settings
    bool kept_ = false;
};

} // namespace palvo
