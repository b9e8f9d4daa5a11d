// Pages in the system's ANSI code page through the system's own conversion (best-fit
// characters, else the code page's default character), or UTF-8 with the byte order mark where
// that code page is 65001. Either way text that is not UTF-8 reads as U+FFFD first, as the
// conversion from UTF-8 makes it.
#include "platform/PageEncoding.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <windows.h>

namespace palvo::platform {

namespace {

// The code page is the system's for the life of the process.
UINT pageCodePage() {
    static const UINT codePage = ::GetACP();
    return codePage;
}

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

} // namespace

std::string_view pagePreamble() {
    return pageCodePage() == CP_UTF8 ? std::string_view("\xEF\xBB\xBF") : std::string_view();
}

void appendInPageEncoding(std::string& bytes, std::string_view text) {
    // ASCII is the same bytes in every ANSI code page and in UTF-8.
    if (isAscii(text)) {
        bytes += text;
        return;
    }
    const std::wstring wide = widened(text);
    const int units = static_cast<int>(wide.size());
    const UINT codePage = pageCodePage();
    const int size =
        ::WideCharToMultiByte(codePage, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
    const std::size_t at = bytes.size();
    bytes.resize(at + static_cast<std::size_t>(size));
    ::WideCharToMultiByte(codePage, 0, wide.data(), units, bytes.data() + at, size, nullptr,
                          nullptr);
}

} // namespace palvo::platform
