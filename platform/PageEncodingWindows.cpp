// Pages in the system's ANSI code page through the system's own conversion (best-fit
// characters, else the code page's default character), or UTF-8 with the byte order mark where
// that code page is 65001. Either way text that is not UTF-8 reads as U+FFFD first, as the
// conversion from UTF-8 makes it.
#include "platform/PageEncoding.h"
#include "platform/Utf16.h"

#include <algorithm>
#include <array>
#include <atomic>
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

// The code point of one well-formed UTF-8 character.
char32_t codePointOf(std::string_view character) {
    const auto lead = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return lead;
    char32_t point = lead & (0x7F >> character.size());
    for (std::size_t at = 1; at < character.size(); ++at)
        point = (point << 6) | (static_cast<unsigned char>(character[at]) & 0x3F);
    return point;
}

// Exactly carried: converted without best fit and without the default character, and read
// back as the same UTF-16 units (a code page may map two characters onto one byte).
bool convertsExactly(char32_t point) {
    wchar_t wide[2];
    int units = 1;
    if (point < 0x10000) {
        wide[0] = static_cast<wchar_t>(point);
    } else {
        wide[0] = static_cast<wchar_t>(0xD800 + ((point - 0x10000) >> 10));
        wide[1] = static_cast<wchar_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
        units = 2;
    }
    char bytes[16];
    BOOL usedDefault = FALSE;
    const int size =
        ::WideCharToMultiByte(pageCodePage(), WC_NO_BEST_FIT_CHARS, wide, units, bytes,
                              static_cast<int>(std::size(bytes)), nullptr, &usedDefault);
    if (size <= 0 || usedDefault)
        return false;
    wchar_t back[4];
    const int backUnits = ::MultiByteToWideChar(pageCodePage(), MB_ERR_INVALID_CHARS, bytes, size,
                                                back, static_cast<int>(std::size(back)));
    return backUnits == units && std::equal(wide, wide + units, back);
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

// Every non-ASCII character of every link asks, so the answers for the Basic Multilingual Plane
// are kept (0 not yet asked, 1 carried, 2 not); links are made on more than one thread.
bool pageEncodingCarries(std::string_view utf8Character) {
    if (pageCodePage() == CP_UTF8)
        return true;
    const char32_t point = codePointOf(utf8Character);
    if (point < 0x80)
        return true;
    if (point >= 0x10000)
        return convertsExactly(point);
    static std::array<std::atomic<unsigned char>, 0x10000> answers{};
    std::atomic<unsigned char>& answer = answers[point];
    unsigned char known = answer.load(std::memory_order_relaxed);
    if (known == 0) {
        known = convertsExactly(point) ? 1 : 2;
        answer.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

} // namespace palvo::platform
