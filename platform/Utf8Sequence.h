// Well-formed UTF-8 as Unicode defines it (no overlong forms, no surrogates, nothing above
// U+10FFFF), read one sequence at a time.
#pragma once

#include <cstddef>
#include <string_view>

namespace palvo {

// A whole character, or else the maximal subpart: the longest start of a character that the
// next byte cannot continue, at least one byte. A decoder writes one U+FFFD for each subpart.
struct Utf8Sequence {
    std::size_t length;
    bool wellFormed;
};

// The sequence that the (non-empty) text begins with.
inline Utf8Sequence firstUtf8Sequence(std::string_view text) {
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80)
        return {1, true};
    std::size_t length = 0;
    // The range of the second byte; the lead bytes at the edges narrow it.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {1, false};
    }
    for (std::size_t at = 1; at < length; ++at) {
        if (at == text.size())
            return {at, false};
        const auto next = static_cast<unsigned char>(text[at]);
        if (next < low || next > high)
            return {at, false};
        low = 0x80;
        high = 0xBF;
    }
    return {length, true};
}

} // namespace palvo
