// The system's two choosing dialogs as the main window shows them: the file-open dialog for the
// store file and the folder-browse dialog for the output folder. Texts are UTF-8.
#pragma once

#include "form/FormView.h"

#include <optional>
#include <string>
#include <windows.h>

namespace palvo::win32 {

// GetOpenFileNameW owned by the window: the full file name chosen or typed, nothing on Cancel.
std::optional<std::string> chooseStoreFile(HWND owner, const FileOpenSettings& settings);

// SHBrowseForFolderW owned by the window, centred on the monitor nearest it: the chosen folder's
// path as the shell gives it, nothing on Cancel.
std::optional<std::string> chooseFolder(HWND owner, const FolderBrowseSettings& settings);

} // namespace palvo::win32
