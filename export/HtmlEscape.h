// HTML escaping of store text: & < > and " become named references, in one pass.
#pragma once

#include <string>
#include <string_view>

namespace palvo {

std::string htmlEscaped(std::string_view text);

} // namespace palvo
