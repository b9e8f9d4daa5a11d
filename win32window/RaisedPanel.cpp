/*
 * Registers a window class whose procedure sends the controls' messages up to the parent window
 * and paints a raised edge, leaving everything else to the system.
 */
#include "win32window/RaisedPanel.h"

#include <windows.h>

namespace palvo::win32 {

namespace {

constexpr wchar_t className[] = L"PalvoRaisedPanel";

LRESULT CALLBACK panelProcedure(HWND panel, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
    switch (message) {
    // Controls send these to their direct parent, the panel. The parent's result has to be
    // returned as well, since the colour messages answer with a brush.
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_DRAWITEM:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
        return SendMessageW(GetParent(panel), message, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(panel, &paint);
        RECT bounds;
        GetClientRect(panel, &bounds);
        DrawEdge(dc, &bounds, BDR_RAISEDOUTER, BF_RECT);
        EndPaint(panel, &paint);
        return 0;
    }
    default:
        return DefWindowProcW(panel, message, wParam, lParam);
    }
}

} // namespace

const wchar_t* raisedPanelClass() {
    // The static's initialiser runs once, so later calls only return the name.
    static const bool registered = [] {
        WNDCLASSEXW panel{};
        panel.cbSize = sizeof(panel);
        panel.lpfnWndProc = panelProcedure;
        panel.hInstance = GetModuleHandleW(nullptr);
        panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        // System colours are passed as index plus one, because zero would mean no background
        // brush.
        panel.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        panel.lpszClassName = className;
        return RegisterClassExW(&panel) != 0;
    }();
    (void)registered;
    return className;
}

} // namespace palvo::win32
