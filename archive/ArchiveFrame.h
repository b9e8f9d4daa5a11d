// The frame of every page of the archive edition: the HTML5 head with the shared style sheet,
// the header with the logo, the navigation between a conversation's parts, and the footer.
#pragma once

#include "archive/ArchiveClock.h"
#include "export/PageLines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo {

// From the document type to the opening of the body; links to the archive's folder begin with
// the root prefix ("" on the pages at the top, "../../" on a conversation's parts).
void appendArchiveHead(PageLines& lines, std::string_view title, std::string_view rootPrefix);

// The header's logo, linked to the overview, and the heading.
void appendArchiveHeader(PageLines& lines, std::string_view heading, std::string_view caption,
                         std::string_view rootPrefix);

// The list of a conversation's parts, in its folder beside them.
inline constexpr const char* partListFileName = "deler.htm";

// The links to the overview, the search (if the archive has it), the conversation's list of
// parts, and the previous and next part of part `part` (from 1); the parts are "del-1.htm",
// "del-2.htm", ... in one folder. No part links to the last: a new part changes only the part
// before it and the list.
void appendPartNavigation(PageLines& lines, std::int32_t part, bool hasNext,
                          std::string_view rootPrefix, bool withSearch);

// The name of a conversation's part in its folder.
std::string partFileName(std::int32_t part);

// "1 melding", "3 meldinger": a count and its noun.
std::string countText(std::int64_t count, const char* one, const char* many);

// The days of two times in the archive's zone: "2024-03-01 &ndash; 2024-05-07", or the one day
// where both fall on it.
std::string dateRangeText(const ArchiveClock& clock, std::int64_t first, std::int64_t last);

// When and by what the archive was made, and the end of the page.
void appendArchiveFooter(PageLines& lines, std::string_view madeAt, std::string_view program,
                         std::string_view rootPrefix);

} // namespace palvo
