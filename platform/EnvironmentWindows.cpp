// APPDATA and HOMEPATH as Windows holds them: the whole value of the variable, of any length.
#include "platform/Environment.h"
#include "platform/Utf16.h"

#include <windows.h>

namespace palvo::platform {

namespace {

// An unset variable gives empty text, as an empty one does.
std::string variable(const wchar_t* name) {
    std::wstring value(256, L'\0');
    for (;;) {
        const DWORD length =
            ::GetEnvironmentVariableW(name, value.data(), static_cast<DWORD>(value.size()));
        if (length == 0)
            return {};
        if (length < value.size()) {
            value.resize(length);
            return narrowed(value);
        }
        value.resize(length); // the size it needs, with its terminating NUL
    }
}

} // namespace

std::string appDataFolder() {
    return variable(L"APPDATA");
}

std::string homePathFolder() {
    return variable(L"HOMEPATH");
}

} // namespace palvo::platform
