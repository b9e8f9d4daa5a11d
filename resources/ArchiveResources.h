// The archive edition's style sheet and script (resources/archive/stil.css and arkiv.js),
// compiled in.
#pragma once

#include <string_view>

namespace palvo {
std::string_view archiveStyleSheet();
std::string_view archiveScript();
} // namespace palvo
