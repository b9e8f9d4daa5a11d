// The archive edition's style sheet (resources/archive/stil.css), compiled in.
#pragma once

#include <string_view>

namespace palvo {
std::string_view archiveStyleSheet();
}
