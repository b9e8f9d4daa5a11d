// The digest of the steps that the store gives for one conversation, each entry with its
// identity and whether its file is downloaded: where it equals the digest the record kept from
// the run before, under the same settings, this run changes nothing in the conversation.
#pragma once

#include "export/BlockEntry.h"
#include "export/Sha256.h"

#include <string>
#include <string_view>

namespace palvo {

class StepsDigest {
public:
    // The digest starts over, with the run's settings that shape what the steps give.
    void begin(std::string_view settings);

    void add(const BlockEntry& step);

    // The digest in hexadecimal of everything added since begin().
    std::string finish();

private:
    void field(std::string_view bytes);
    void number(std::int64_t value);

    Sha256 hash_;
    std::string pending_; // hashed in pieces, not a call for each field
};

} // namespace palvo
