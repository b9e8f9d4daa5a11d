/*
 * Runs the system's modal file and folder dialogs and turns their results into UTF-8 paths, or no
 * value when nothing was chosen. The settings are widened into local strings that the dialog
 * structures merely point to, so those strings must live until the call returns. The file dialog
 * writes its answer into a buffer supplied here. The folder dialog calls browseCallback once it
 * exists, to be placed and preselected, and returns an item list that pathOfItem converts.
 */
#include "win32window/ChoosingDialogs.h"

#include "platform/FileSystem.h"
#include "platform/Utf16.h"
#include "win32window/WinHandles.h"

#include <commdlg.h>
#include <shlobj.h>

namespace palvo::win32 {

namespace {

// Room for the longest path the wide API knows, so that a long name is never cut.
constexpr DWORD longPathChars = 32768;

// Lives on chooseFolder's stack and reaches browseCallback through lParam, which works because the
// browse call is modal.
struct BrowseStart {
    HWND owner;
    std::wstring folder; // empty: nothing preselected
};

void centreOnMonitorOf(HWND dialog, HWND owner) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    RECT own{};
    if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &monitor) ||
        !GetWindowRect(dialog, &own))
        return;
    const RECT& area = monitor.rcMonitor;
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // On a monitor from x = 1920 to 3840, a dialog 400 wide goes to 1920 + (1920 - 400) / 2 =
    // 2680. If a measurement fails, the dialog stays where the shell put it.
    SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - width) / 2,
                 area.top + (area.bottom - area.top - height) / 2, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// The selection can be set only once the dialog exists, hence the wait for BFFM_INITIALIZED. TRUE
// says that the selection is a path string, not an item list.
int CALLBACK browseCallback(HWND dialog, UINT message, LPARAM, LPARAM data) {
    if (message == BFFM_INITIALIZED) {
        const auto* start = reinterpret_cast<const BrowseStart*>(data);
        centreOnMonitorOf(dialog, start->owner);
        if (!start->folder.empty())
            SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE,
                         reinterpret_cast<LPARAM>(start->folder.c_str()));
    }
    return 0;
}

// An item without a file-system path gives an empty string, which differs from the missing value
// of Cancel.
std::string pathOfItem(PCIDLIST_ABSOLUTE item) {
    std::wstring path(longPathChars, L'\0');
    if (!SHGetPathFromIDListEx(item, path.data(), longPathChars, GPFIDL_DEFAULT)) {
        // Shells without the long form still give paths up to MAX_PATH.
        path.assign(MAX_PATH, L'\0');
        if (!SHGetPathFromIDListW(item, path.data()))
            return {};
    }
    path.resize(wcsnlen(path.c_str(), path.size()));
    return platform::narrowed(path);
}

} // namespace

std::optional<std::string> chooseStoreFile(HWND owner, const FileOpenSettings& settings) {
    const std::wstring initialFolder = platform::widened(settings.initialFolder);
    const std::wstring title = platform::widened(settings.title);
    std::wstring filter = platform::widened(settings.filterDescription);
    // Appended as single characters because a C string would end at the null. The string's own
    // terminator after the last one closes the list.
    filter += L'\0';
    filter += platform::widened(settings.filterPattern);
    filter += L'\0'; // the list ends with an empty entry

    std::wstring file(longPathChars, L'\0');
    const std::wstring preset = platform::widened(settings.fileName);
    // Overwrites the start in place, so the buffer keeps its full size and the zeros behind the
    // name.
    file.replace(0, preset.size(), preset);

    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = longPathChars;
    dialog.lpstrInitialDir = initialFolder.empty() ? nullptr : initialFolder.c_str();
    dialog.lpstrTitle = title.c_str();
    // A typed name of no existing file is accepted: the folder alone decides.
    dialog.Flags = OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog))
        return std::nullopt; // Cancel, or a dialog that could not open
    file.resize(wcsnlen(file.c_str(), file.size()));
    return platform::narrowed(file);
}

std::optional<std::string> chooseFolder(HWND owner, const FolderBrowseSettings& settings) {
    // Declared first, so that it covers the folder check as well as the dialog.
    const ErrorModeScope noCriticalErrorBoxes(SEM_FAILCRITICALERRORS);
    BrowseStart start{owner, {}};
    if (platform::folderExists(settings.startFolder))
        start.folder = platform::widened(settings.startFolder);
    const std::wstring text = platform::widened(settings.text);
    std::wstring displayName(MAX_PATH, L'\0');

    BROWSEINFOW browse{};
    browse.hwndOwner = owner;
    browse.pidlRoot = nullptr; // the desktop: the whole shell namespace
    browse.pszDisplayName = displayName.data();
    browse.lpszTitle = text.c_str();
    // The new dialog style needs COM initialised on the calling thread.
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE; // 81
    browse.lpfn = browseCallback;
    browse.lParam = reinterpret_cast<LPARAM>(&start);
    // The caller owns the returned item list and must free it with the COM task allocator.
    const std::unique_ptr<ITEMIDLIST, CoTaskMemFreer> item(SHBrowseForFolderW(&browse));
    if (!item)
        return std::nullopt;
    return pathOfItem(item.get());
}

} // namespace palvo::win32
