/*
 * Tests whether bytes are strict UTF-8 and, for those that are not, rebuilds the text a laxer
 * decoder reads from them. LinearPlan keys plain values directly and has the rest decoded here,
 * then confirmed by the engine. Nothing is kept between calls, so both functions can be called in
 * any order.
 */
#include "store/LikeText.h"

#include <cstdint>

namespace palvo {

namespace {

bool isNonCharacter(std::uint32_t code) {
    // Clearing the lowest bit tests both values at once; U+1FFFE and its like in higher planes do
    // not match.
    return (code & 0xFFFFFFFEu) == 0xFFFE;
}

// The length of a UTF-8 form for the code point, its longer forms included (up to 31 bits).
int formLength(std::uint32_t code) {
    return code < 0x80         ? 1
           : code < 0x800      ? 2
           : code < 0x10000    ? 3
           : code < 0x200000   ? 4
           : code < 0x4000000  ? 5
           : code < 0x80000000 ? 6
                               : 0;
}

void appendForm(std::string& text, std::uint32_t code, int length) {
    if (length == 1) {
        text += static_cast<char>(code);
        return;
    }
    // The shift leaves as many leading one bits as the form has bytes: for U+00E9 and length 2,
    // 0xC0 | 3 gives C3, then A9 follows.
    const auto lead = static_cast<std::uint32_t>(0xFF00 >> length) & 0xFF;
    text += static_cast<char>(lead | code >> (6 * (length - 1)));
    for (int i = length - 2; i >= 0; --i)
        text += static_cast<char>(0x80 | ((code >> (6 * i)) & 0x3F));
}

} // namespace

bool isPlainText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // 0 marks a stray continuation byte, or C0 and C1, which could only encode ASCII in two
        // bytes.
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || at + length > text.size())
            return false;
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        // Overlong forms of two bytes need no test here, as leads start at C2.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF) || isNonCharacter(code))
            return false;
        at += length;
    }
    return true;
}

std::optional<std::string> likeCharacters(std::string_view text) {
    // SQLite's reader: a lead byte from 0xC0 takes every continuation byte that follows it,
    // a stray continuation byte stands for itself, and what decodes to ASCII, a surrogate or
    // U+FFFE/U+FFFF stands for U+FFFD.
    std::string characters;
    for (std::size_t at = 0; at < text.size();) {
        std::uint32_t code = static_cast<unsigned char>(text[at++]);
        if (code == 0)
            break;
        if (code >= 0xC0) {
            code &= code >= 0xFE   ? 0x00
                    : code >= 0xFC ? 0x01
                    : code >= 0xF8 ? 0x03
                    : code >= 0xF0 ? 0x07
                    : code >= 0xE0 ? 0x0F
                                   : 0x1F;
            // The run has no length limit, so E0 83 A9 gives U+00E9 just as C3 A9 does; excess
            // high bits drop out of the 32-bit value.
            while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80)
                code = (code << 6) + (static_cast<unsigned char>(text[at++]) & 0x3F);
            if (code < 0x80 || (code & 0xFFFFF800u) == 0xD800 || isNonCharacter(code))
                code = 0xFFFD;
        }
        const int length = formLength(code);
        if (length == 0)
            return std::nullopt;
        appendForm(characters, code, length);
    }
    return characters;
}

} // namespace palvo
