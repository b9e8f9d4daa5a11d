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

} // namespace palvo::platform
