// A conversation's pages, made from its record: each of its parts, and the list of its parts
// with their dates and counts.
#pragma once

#include "archive/ArchiveClock.h"
#include "archive/ArchiveRecord.h"
#include "archive/ArchiveSearchData.h"
#include "export/PageLines.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace palvo {

// What every page of one run shows beside its content.
struct PageContext {
    const ArchiveClock& clock;
    std::string madeAt; // when the page is made, as the footer shows it
    std::string program;
    bool search = true; // whether the archive has its search page
};

// Part `part` (from 1) of the conversation, whose entries in page order lie in
// [first, end) of `entries`.
PageLines partPage(const RecordConversation& conversation, std::int32_t part,
                   const std::vector<RecordEntry>& entries, std::size_t first, std::size_t end,
                   const PageContext& context);

// deler.htm: every part with its dates and counts.
PageLines partListPage(const RecordConversation& conversation, const PageContext& context);

// Where each part's entries lie in page order: [starts[p - 1], starts[p]) for part p.
std::vector<std::size_t> partStarts(const std::vector<RecordEntry>& entries, std::size_t parts);

// The conversation's entries for the search, the conversation at this place of the register.
void addToSearch(ArchiveSearchData& search, std::int32_t conversation,
                 const std::vector<RecordEntry>& entries, const ArchiveClock& clock);

} // namespace palvo
