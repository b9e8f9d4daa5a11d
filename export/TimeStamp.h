// Message time stamps: milliseconds since 1970-01-01 UTC, stored as text or integer.
#pragma once

#include <cstdint>
#include <ctime>
#include <string_view>

namespace palvo {

// Reads a signed 64-bit integer: leading blanks, one sign, then decimal digits, or hexadecimal
// digits after "$", "x", "X", "0x" or "0X". Anything else raises
// "'%s' is not a valid integer value".
std::int64_t parseTimeStamp(std::string_view text);

// The UTC calendar time of a millisecond time stamp; the milliseconds are truncated toward zero.
std::tm utcTimeOf(std::int64_t milliseconds);

} // namespace palvo
