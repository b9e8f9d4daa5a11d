// The main window's controls, built from the shared layout and texts tables: Panel_Right and
// what lies in it (the archive check box among them), in tab order, with the focused push button
// the default one and the two labels as large as their texts, and the status bar with its four
// panels.
#include "form/FormLayout.h"
#include "form/FormTexts.h"
#include "platform/Utf16.h"
#include "win32window/ControlIds.h"
#include "win32window/RaisedPanel.h"
#include "win32window/Unit_FormMain.h"

#include <commctrl.h>
#include <stdexcept>

namespace palvo::win32 {

namespace {

UniqueFont tahoma(int pixelHeight, int weight) {
    LOGFONTW font{};
    font.lfHeight = -pixelHeight; // the character height, without the internal leading
    font.lfWeight = weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfQuality = DEFAULT_QUALITY;
    const std::wstring family = platform::widened(formlayout::fontFamily);
    family.copy(font.lfFaceName, LF_FACESIZE - 1);
    return UniqueFont(CreateFontIndirectW(&font));
}

// A control's device context with the control's font selected, for measuring its text.
class MeasuringContext {
public:
    explicit MeasuringContext(HWND control)
        : control_(control), dc_(GetDC(control)),
          oldFont_(
              SelectObject(dc_, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)))) {
    }
    ~MeasuringContext() {
        SelectObject(dc_, oldFont_);
        ReleaseDC(control_, dc_);
    }
    MeasuringContext(const MeasuringContext&) = delete;
    MeasuringContext& operator=(const MeasuringContext&) = delete;

    SIZE extentOf(const std::wstring& text) const {
        SIZE size{};
        GetTextExtentPoint32W(dc_, text.c_str(), static_cast<int>(text.size()), &size);
        return size;
    }

private:
    HWND control_;
    HDC dc_;
    HGDIOBJ oldFont_;
};

// A label as large as its text in its font, its top-left corner where the layout put it: the
// layout's sizes are Tahoma's, and a wider font in its place would cut the text off.
void fitToText(HWND label, const char* text) {
    const SIZE size = MeasuringContext(label).extentOf(platform::widened(text));
    SetWindowPos(label, nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// A push button is the default one exactly while it has the focus, as in a dialog: it shows the
// heavier frame, and the dialog manager presses it on Enter (Space presses a button itself).
// The dialog manager makes every button plain as the focus moves by Tab; the focused one stays.
LRESULT CALLBACK defaultWhileFocused(HWND button, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR, DWORD_PTR) noexcept {
    switch (message) {
    case BM_SETSTYLE:
        if (GetFocus() == button)
            wParam = (wParam & ~static_cast<WPARAM>(BS_TYPEMASK)) | BS_DEFPUSHBUTTON;
        break;
    case WM_SETFOCUS:
        SendMessageW(button, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        break;
    case WM_KILLFOCUS:
        // Past the check above: the focus may not have left yet.
        DefSubclassProc(button, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(button, &defaultWhileFocused, 0);
        break;
    default:
        break;
    }
    return DefSubclassProc(button, message, wParam, lParam);
}

} // namespace

void TForm1::buildControls() {
    controlFont_ = tahoma(formlayout::fontPixelHeight, FW_NORMAL);
    headingFont_ = tahoma(formlayout::headingPixelHeight, FW_BOLD);
    const auto place = [this](const wchar_t* windowClass, const char* caption, DWORD style,
                              DWORD exStyle, int id, const formlayout::Rect& at, HWND parent) {
        return child(windowClass, caption, style, exStyle, id, at.left, at.top, at.width, at.height,
                     parent);
    };
    constexpr DWORD label = SS_LEFT | SS_NOPREFIX;
    constexpr DWORD edit = WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL;
    constexpr DWORD button = WS_TABSTOP | BS_PUSHBUTTON;

    Panel_Right = place(raisedPanelClass(), "", 0, WS_EX_CONTROLPARENT, idPanel_Right,
                        formlayout::Panel_Right, window_.get());
    Image1 = place(L"STATIC", "", SS_OWNERDRAW, 0, idImage1, formlayout::Image1, Panel_Right);
    Label1 =
        place(L"STATIC", formtext::heading, label, 0, idLabel1, formlayout::Label1, Panel_Right);
    SendMessageW(Label1, WM_SETFONT, reinterpret_cast<WPARAM>(headingFont_.get()), FALSE);
    fitToText(place(L"STATIC", formtext::from, label, 0, idLabel2, formlayout::Label2, Panel_Right),
              formtext::from);
    fitToText(place(L"STATIC", formtext::to, label, 0, idLabel3, formlayout::Label3, Panel_Right),
              formtext::to);
    // Made in tab order: the dialog manager moves through the controls in the order they lie.
    Button_Export = place(L"BUTTON", formtext::exportCaption, button | WS_DISABLED, 0,
                          idButton_Export, formlayout::Button_Export, Panel_Right);
    Button_Close = place(L"BUTTON", formtext::closeCaption, button, 0, idButton_Close,
                         formlayout::Button_Close, Panel_Right);
    EditDBname = place(L"EDIT", "", edit, WS_EX_CLIENTEDGE, idEditDBname, formlayout::EditDBname,
                       Panel_Right);
    Button_FindDB = place(L"BUTTON", formtext::find, button, 0, idButton_FindDB,
                          formlayout::Button_FindDB, Panel_Right);
    EditOutput = place(L"EDIT", "", edit, WS_EX_CLIENTEDGE, idEditOutput, formlayout::EditOutput,
                       Panel_Right);
    Button_FindOutput = place(L"BUTTON", formtext::find, button, 0, idButton_FindOutput,
                              formlayout::Button_FindOutput, Panel_Right);
    CheckBox_Archive =
        place(L"BUTTON", formtext::archiveCaption, WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, 0,
              idCheckBox_Archive, formlayout::CheckBox_Archive, Panel_Right);
    for (const HWND pushButton : {Button_Export, Button_Close, Button_FindDB, Button_FindOutput})
        SetWindowSubclass(pushButton, &defaultWhileFocused, 0, 0);
    for (const HWND box : {EditDBname, EditOutput})
        SendMessageW(box, EM_SETLIMITTEXT, 0, 0); // 0: as long as the system allows

    // Placed by the layout, not by the bar's own idea of its height.
    StatusBar1 = place(STATUSCLASSNAMEW, "", CCS_NORESIZE | CCS_NOPARENTALIGN, 0, idStatusBar1,
                       formlayout::StatusBar1, window_.get());
    SendMessageW(StatusBar1, WM_SETFONT, 0, FALSE); // the system's status font, not Tahoma
    SendMessageW(StatusBar1, SB_SETMINHEIGHT, formlayout::StatusBar1.height, 0);
    int rightEdges[FormView::panelCount];
    for (int panel = 0; panel < FormView::panelCount; ++panel)
        rightEdges[panel] = formlayout::fixedPanelWidth * (panel + 1);
    rightEdges[FormView::panelCount - 1] = -1; // the last panel reaches the bar's end
    SendMessageW(StatusBar1, SB_SETPARTS, FormView::panelCount,
                 reinterpret_cast<LPARAM>(rightEdges));
    for (int panel = 0; panel < FormView::panelCount; ++panel)
        setPanelText(panel, formtext::panelDesignTexts[panel]);
}

HWND TForm1::child(const wchar_t* windowClass, const char* caption, DWORD style, DWORD exStyle,
                   int id, int left, int top, int width, int height, HWND parent) {
    const HWND control = CreateWindowExW(exStyle, windowClass, platform::widened(caption).c_str(),
                                         WS_CHILD | WS_VISIBLE | style, left, top, width, height,
                                         parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                         GetModuleHandleW(nullptr), nullptr);
    if (!control)
        throw std::runtime_error("A control of the main window cannot be created");
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(controlFont_.get()), FALSE);
    return control;
}

} // namespace palvo::win32
