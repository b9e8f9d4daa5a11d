// The archive edition's style sheet and scripts (resources/archive/stil.css, arkiv.js for every
// page and sok.js for the search page) and the JSON Schemas of its record (skjema/), compiled in.
#pragma once

#include <string_view>

namespace palvo {
std::string_view archiveStyleSheet();
std::string_view archiveScript();
std::string_view archiveSearchScript();
std::string_view archiveRecordSchema(); // arkiv.json
std::string_view archiveEntrySchema();  // a line of meldinger.jsonl
} // namespace palvo
