// Program start of the Windows window: the main window, shown, and its message loop until the
// window is destroyed. The command line is ignored, as on every platform.
#include "win32window/ErrorReport.h"
#include "win32window/Unit_FormMain.h"
#include "win32window/WinHandles.h"

#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int showCommand) {
    const palvo::win32::OleSession ole;
    try {
        palvo::win32::TForm1 Form1;
        Form1.show(showCommand);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            Form1.dispatch(message);
        return message.message == WM_QUIT ? static_cast<int>(message.wParam) : 0;
    } catch (...) {
        // The window could not be built: the report has no window to belong to.
        palvo::win32::reportCurrentError(nullptr);
        return 1;
    }
}
