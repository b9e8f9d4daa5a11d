// The general error report of the native window: the error being handled, shown in a modal
// message box with the error icon, captioned with the application title.
#pragma once

#include <windows.h>

namespace palvo::win32 {

// Call only inside a catch block. Owned by the window when it still exists; never throws.
void reportCurrentError(HWND owner) noexcept;

} // namespace palvo::win32
