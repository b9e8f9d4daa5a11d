// The window's choices as DWORD values of HKEY_CURRENT_USER\Software\Dalmund\PalvoWinExport.
#include "form/WindowSettings.h"

#include <memory>
#include <type_traits>
#include <windows.h>

namespace palvo {

namespace {

constexpr wchar_t settingsKey[] = L"Software\\Dalmund\\PalvoWinExport";
constexpr wchar_t archiveValue[] = L"Archive";

// Lets unique_ptr own a registry key; it calls this only for a non-null handle.
struct KeyCloser {
    void operator()(HKEY key) const noexcept { RegCloseKey(key); }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

} // namespace

bool archiveChosen() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    // The type flag makes a value that is not a DWORD fail like a missing one, so both read as
    // false.
    if (RegGetValueW(HKEY_CURRENT_USER, settingsKey, archiveValue, RRF_RT_REG_DWORD, nullptr,
                     &value, &size) != ERROR_SUCCESS)
        return false;
    return value != 0;
}

void rememberArchiveChoice(bool chosen) {
    HKEY opened = nullptr;
    // Opens the key or creates it when absent, so the first choice ever made needs no separate
    // setup.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, settingsKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &opened, nullptr) != ERROR_SUCCESS)
        return;
    // Ownership starts only after success, and the key is then closed on return.
    const UniqueKey key(opened);
    const DWORD value = chosen ? 1 : 0;
    RegSetValueExW(key.get(), archiveValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof(value));
}

} // namespace palvo
