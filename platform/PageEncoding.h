// The encoding of page files: the system's legacy ("ANSI") code page, or UTF-8 with the byte
// order mark where that code page is UTF-8 or where there is none.
#pragma once

#include <string>
#include <string_view>

namespace palvo::platform {

// The bytes a page file begins with: the byte order mark for UTF-8, nothing otherwise.
std::string_view pagePreamble();

// Appends UTF-8 text to the page's bytes in the page encoding. Malformed UTF-8 becomes the
// substitute the system's conversion gives: in UTF-8, one U+FFFD per maximal subpart.
void appendInPageEncoding(std::string& bytes, std::string_view text);

// Whether the page encoding carries the one well-formed UTF-8 character exactly, so that it
// reads back as the same character: no best fit, no default character.
bool pageEncodingCarries(std::string_view utf8Character);

} // namespace palvo::platform
