// The one crossing between the program's UTF-8 text and the wide (UTF-16) Windows API, for
// paths and every other text that reaches the system. Windows only.
#pragma once

#include <string>
#include <string_view>

namespace palvo::platform {

// UTF-8 to UTF-16; bytes that are not UTF-8 become U+FFFD.
std::wstring widened(std::string_view utf8);

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string narrowed(std::wstring_view utf16);

// The path as the wide file API takes it: absolute, with "\", and with the "\\?\" prefix so
// that paths longer than MAX_PATH work. Empty for a path that names nothing (empty, or with
// a NUL in it).
std::wstring systemPath(const std::string& path);

} // namespace palvo::platform
