#include "platform/WellFormedUtf8.h"

#include "platform/Utf8Sequence.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace palvo::platform {

void appendWellFormedUtf8(std::string& bytes, std::string_view text) {
    // Nearly all text is well-formed and mostly ASCII: it is checked eight bytes at a time and
    // appended in one piece; only a malformed part breaks the run.
    constexpr std::uint64_t highBits = 0x8080808080808080u;
    std::size_t run = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.size() - at >= 8) {
            std::uint64_t word;
            std::memcpy(&word, text.data() + at, 8);
            const std::uint64_t high = word & highBits;
            if (high == 0) {
                at += 8;
                continue;
            }
            // Straight to the first byte that is not ASCII.
            if constexpr (std::endian::native == std::endian::little)
                at += static_cast<std::size_t>(std::countr_zero(high)) / 8;
        }
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            ++at;
            continue;
        }
        // The two-byte characters of most European letters, without the general reading.
        if (lead >= 0xC2 && lead <= 0xDF && at + 1 < text.size() &&
            (static_cast<unsigned char>(text[at + 1]) & 0xC0) == 0x80) {
            at += 2;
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

} // namespace palvo::platform
