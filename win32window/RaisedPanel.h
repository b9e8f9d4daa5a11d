// The window class of Panel_Right: a plain panel with a one-pixel raised outer bevel that hands
// its controls' notifications (clicks, owner drawing, colours) on to the window it lies in.
#pragma once

namespace palvo::win32 {

// Registers the class on first use; its name for CreateWindowExW.
const wchar_t* raisedPanelClass();

} // namespace palvo::win32
