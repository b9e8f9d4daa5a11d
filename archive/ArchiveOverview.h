// The overview of an archive, index.htm: every conversation with its counts, dates and parts,
// newest activity first, and a box that narrows the list as one types.
#pragma once

#include "archive/ArchiveClock.h"
#include "export/PageLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo {

// What the overview shows of one conversation.
struct ArchivedConversation {
    std::string title;
    std::string number;
    std::string folder; // its folder under samtaler/, as named on disk
    std::int32_t parts = 1;
    std::int32_t entries = 0; // texts and attachments
    std::int32_t attachments = 0;
    std::optional<std::int64_t> first; // the times of its first and last block
    std::optional<std::int64_t> last;
    std::int32_t kept = 0; // entries the store no longer has
    bool inStore = true;   // the store still has the conversation
};

// The relative URL of a conversation's part from the archive's folder.
std::string partLink(const std::string& folder, std::int32_t part);

// The overview page; the conversations in the order the run met them.
PageLines overviewPage(const std::vector<ArchivedConversation>& conversations,
                       const ArchiveClock& clock, const std::string& madeAt,
                       const std::string& program, bool withSearch);

} // namespace palvo
