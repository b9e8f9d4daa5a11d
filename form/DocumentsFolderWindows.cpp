// The user's Documents folder as the shell knows it now, following a redirection.
#include "form/DocumentsFolder.h"
#include "platform/Utf16.h"

#include <shlobj.h>
#include <windows.h>

namespace palvo {

std::string documentsFolder() {
    wchar_t folder[MAX_PATH];
    if (::SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, folder) != S_OK)
        return {};
    return platform::narrowed(folder);
}

} // namespace palvo
