// The archive edition's style sheet and scripts (resources/archive/stil.css, arkiv.js for every
// page and sok.js for the search page), compiled in.
#pragma once

#include <string_view>

namespace palvo {
std::string_view archiveStyleSheet();
std::string_view archiveScript();
std::string_view archiveSearchScript();
} // namespace palvo
