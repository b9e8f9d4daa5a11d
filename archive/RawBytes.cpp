/*
 * Turns bytes into pairs of lower-case hexadecimal digits and back, with hexDigitValue as the one
 * test of what counts as a digit.
 */
#include "archive/RawBytes.h"

namespace palvo {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

} // namespace

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

std::string hexOfBytes(std::string_view bytes) {
    std::string hex;
    hex.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        // Where char is signed, a byte from 0x80 up would be negative and index before the digits;
        // as unsigned, 0xE6 gives "e6".
        const auto byte = static_cast<unsigned char>(c);
        hex += hexDigits[byte >> 4];
        hex += hexDigits[byte & 0xF];
    }
    return hex;
}

std::optional<std::string> bytesOfHex(std::string_view hex) {
    if (hex.size() % 2 != 0)
        return std::nullopt;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (std::size_t digit = 0; digit < hex.size(); digit += 2) {
        const int high = hexDigitValue(hex[digit]);
        const int low = hexDigitValue(hex[digit + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        // For "e6" this is 14 * 16 + 6 = 230.
        bytes += static_cast<char>(high * 16 + low);
    }
    return bytes;
}

} // namespace palvo
