// Store text that is no well-formed UTF-8, kept exactly in the record's "bytes" objects as its
// bytes in lower-case hexadecimal.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace palvo {

std::string hexOfBytes(std::string_view bytes);

// The value of a lower-case hexadecimal digit, or -1 for any other character.
int hexDigitValue(char c);

// The bytes, or nullopt where the text is not pairs of lower-case hexadecimal digits.
std::optional<std::string> bytesOfHex(std::string_view hex);

} // namespace palvo
