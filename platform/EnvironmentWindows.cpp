// APPDATA and HOMEPATH as Windows holds them: the whole value of the variable, of any length;
// HOMEPATH on the drive that HOMEDRIVE names.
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

// HOMEPATH names the home folder without its drive ("\Users\Kari"), which HOMEDRIVE holds:
// without it, the folder would be on whatever drive is current, and links to files under it
// would lack a drive.
std::string homePathFolder() {
    const std::string path = variable(L"HOMEPATH");
    const bool withoutDrive = path.size() >= 1 && path[0] == '\\' && path.rfind("\\\\", 0) != 0;
    return withoutDrive ? variable(L"HOMEDRIVE") + path : path;
}

} // namespace palvo::platform
