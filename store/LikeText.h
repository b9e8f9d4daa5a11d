// What the engine's LIKE sees of a text: it reads UTF-8 up to the first NUL, with a decoder of
// its own for malformed bytes, so that texts with different bytes can match one pattern.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace palvo {

// Well-formed UTF-8 without NUL, U+FFFE or U+FFFF: text that LIKE compares character for
// character as it is stored (it reads U+FFFE and U+FFFF as U+FFFD).
bool isPlainText(std::string_view text);

// The characters that the engine's LIKE reads from the text, as plain text when it reads only
// Unicode characters (up to the first NUL; a malformed sequence as its decoder makes of it),
// otherwise in the same longer forms; nothing when a character lies beyond even those. Only a
// guess at the engine's decoder: ask the engine's own LIKE before relying on it.
std::optional<std::string> likeCharacters(std::string_view text);

} // namespace palvo
