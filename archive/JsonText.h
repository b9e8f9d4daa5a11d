// The archive's JSON text, written in one place: strings, the lines of a conversation's
// meldinger.jsonl and arkiv.json.
#pragma once

#include "archive/ArchiveClock.h"
#include "archive/ArchiveRecord.h"

#include <string>
#include <string_view>

namespace palvo {

// The text as a JSON string, quotes included: made well-formed UTF-8 (U+FFFD for each
// malformed part, as the pages show it), control characters escaped.
void appendJsonString(std::string& out, std::string_view text);

// The entry's line of meldinger.jsonl, its line end included. A column of its identity (or its
// copy's path) whose bytes are not well-formed UTF-8 is kept exactly as well, in hexadecimal
// under "bytes".
void appendEntryLine(std::string& out, const RecordEntry& entry, const ArchiveClock& clock);

// arkiv.json.
std::string archiveRecordText(const ArchiveRecord& record, const ArchiveClock& clock);

} // namespace palvo
