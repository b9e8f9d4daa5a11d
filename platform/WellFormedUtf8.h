// Text made well-formed UTF-8: what a UTF-8 file written from store text holds on every system.
#pragma once

#include <string>
#include <string_view>

namespace palvo::platform {

// Appends the text with one U+FFFD for each maximal malformed subpart, as browsers' UTF-8
// decoders count them; well-formed text is appended unchanged.
void appendWellFormedUtf8(std::string& bytes, std::string_view text);

} // namespace palvo::platform
