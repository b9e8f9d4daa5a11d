// The command identifiers of the main window's controls, by which the window tells its clicks
// apart and tests find the controls. IDOK (1) and IDCANCEL (2) are left free: the dialog manager
// sends them for Enter and Escape, and the window has no default or cancel button.
#pragma once

namespace palvo::win32 {

enum ControlId : int {
    idPanel_Right = 100,
    idImage1,
    idLabel1,
    idLabel2,
    idLabel3,
    idEditDBname,
    idButton_FindDB,
    idEditOutput,
    idButton_FindOutput,
    idButton_Export,
    idButton_Close,
    idStatusBar1,
    idCheckBox_Archive,
};

} // namespace palvo::win32
