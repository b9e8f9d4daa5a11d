// ASCII letter case, as SQLite folds it for LIKE and for names: only A-Z and a-z.
#pragma once

#include <string>
#include <string_view>

namespace palvo {

inline char foldedAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string foldedAscii(std::string_view text) {
    std::string folded(text);
    for (char& c : folded)
        c = foldedAscii(c);
    return folded;
}

} // namespace palvo
