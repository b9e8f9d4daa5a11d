#include "export/HtmlEscape.h"

#include <cstdint>
#include <cstring>

namespace palvo {

namespace {

constexpr std::uint64_t everyByte(unsigned char byte) {
    return 0x0101010101010101u * byte;
}

// Whether any of the eight bytes is one that HTML text must escape (the classic test for a
// zero byte, applied to the word with each special character cancelled out).
bool holdsSpecial(std::uint64_t word) {
    constexpr std::uint64_t low = everyByte(0x01);
    constexpr std::uint64_t high = everyByte(0x80);
    std::uint64_t found = 0;
    for (const unsigned char special : {'&', '<', '>', '"'}) {
        const std::uint64_t cancelled = word ^ everyByte(special);
        found |= (cancelled - low) & ~cancelled;
    }
    return (found & high) != 0;
}

const char* referenceFor(char c) {
    switch (c) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '"':
        return "&quot;";
    default:
        return nullptr;
    }
}

} // namespace

void appendHtmlEscaped(std::string& line, std::string_view text) {
    line.reserve(line.size() + text.size() + text.size() / 8);
    // Most text has nothing to escape: it is checked eight bytes at a time, and the runs between
    // special characters are copied whole.
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if (!holdsSpecial(word)) {
                at += 8;
                continue;
            }
        }
        if (const char* reference = referenceFor(text[at])) {
            line.append(text.substr(run, at - run));
            line += reference;
            run = at + 1;
        }
        ++at;
    }
    line.append(text.substr(run));
}

} // namespace palvo
