// HTML escaping of store text: & < > and " become named references, in one pass.
#pragma once

#include <string>
#include <string_view>

namespace palvo {

// Appends the escaped text to a line being built.
void appendHtmlEscaped(std::string& line, std::string_view text);

} // namespace palvo
