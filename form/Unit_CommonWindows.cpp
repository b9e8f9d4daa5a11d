// The version text from the running executable's own version record: the four words of its
// file version, as the resource compiler wrote them.
#include "form/Unit_Common.h"

#include <cstdio>
#include <vector>
#include <windows.h>

namespace palvo {

namespace {

std::wstring runningExecutable() {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0)
            return {};
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2); // cut short: try a larger buffer
    }
}

} // namespace

std::string GetAppVersion() {
    const std::wstring file = runningExecutable();
    if (file.empty())
        return {};
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return {};
    std::vector<unsigned char> record(size); // released on every way out
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, record.data()))
        return {};
    void* root = nullptr;
    UINT length = 0;
    if (!::VerQueryValueW(record.data(), L"\\", &root, &length) || root == nullptr ||
        length < sizeof(VS_FIXEDFILEINFO))
        return {};
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(root);
    char text[64];
    std::snprintf(text, sizeof text, "%d.%d.%d (%d)", HIWORD(fixed->dwFileVersionMS),
                  LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
                  LOWORD(fixed->dwFileVersionLS));
    return text;
}

} // namespace palvo
