// UTF-8 and UTF-16 through the system's own converters, and paths in their long form.
#include "platform/Utf16.h"

#include <windows.h>

namespace palvo::platform {

std::wstring widened(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    std::wstring wide(static_cast<std::size_t>(size), L'\0'); // never more units than bytes
    const int units = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), size);
    wide.resize(static_cast<std::size_t>(units));
    return wide;
}

std::string narrowed(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int units = static_cast<int>(utf16.size());
    std::string utf8(utf16.size() * 3, '\0'); // at most three bytes per unit
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, utf16.data(), units, utf8.data(),
                                            static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(bytes));
    return utf8;
}

namespace {

std::wstring fullPath(const std::wstring& path) {
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0)
            return {};
        if (length < full.size()) {
            full.resize(length);
            return full;
        }
        full.resize(length);
    }
}

} // namespace

std::wstring systemPath(const std::string& path) {
    if (path.empty() || path.find('\0') != std::string::npos)
        return {};
    const std::wstring wide = widened(path);
    // Already in a form that the file API takes as it stands: "\\?\..." or a device "\\.\...".
    if (wide.starts_with(L"\\\\?\\") || wide.starts_with(L"\\\\.\\"))
        return wide;
    const std::wstring full = fullPath(wide);
    if (full.starts_with(L"\\\\")) // \\server\share\...
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

} // namespace palvo::platform
