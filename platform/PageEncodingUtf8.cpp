// Without a legacy code page, pages are UTF-8 with the byte order mark, as they are on Windows
// when its code page is 65001, whose conversion also writes U+FFFD for malformed bytes.
#include "platform/PageEncoding.h"
#include "platform/Utf8Sequence.h"

#include <cstdint>
#include <cstring>

namespace palvo::platform {

std::string_view pagePreamble() {
    return "\xEF\xBB\xBF";
}

void appendInPageEncoding(std::string& bytes, std::string_view text) {
    // Nearly all text is well-formed and mostly ASCII: it is checked eight bytes at a time and
    // appended in one piece; only a malformed part breaks the run.
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            if ((word & highBits) == 0) {
                at += 8;
                continue;
            }
        }
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            ++at;
            continue;
        }
        const Utf8Sequence sequence = firstUtf8Sequence(text.substr(at));
        if (!sequence.wellFormed) {
            bytes.append(text.substr(run, at - run));
            bytes += "\xEF\xBF\xBD";
            run = at + sequence.length;
        }
        at += sequence.length;
    }
    bytes.append(text.substr(run));
}

bool pageEncodingCarries(std::string_view) {
    return true;
}

} // namespace palvo::platform
