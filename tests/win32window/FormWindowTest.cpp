// The native main window as built: caption, frame, client size, every control's place, caption,
// font and tab order, the status bar's panels and the logo.
#include "form/FormLayout.h"
#include "platform/Utf16.h"
#include "tests/win32window/WindowTestSupport.h"
#include "win32window/ControlIds.h"
#include "win32window/LogoBitmap.h"

#include <commctrl.h>
#include <tuple>
#include <vector>

namespace palvo::test {
namespace {

using win32::ControlId;
namespace layout = formlayout;

// Child windows are placed in their parent's client coordinates, while GetWindowRect answers in
// screen coordinates. A RECT is laid out as two POINTs, so a count of 2 maps both corners in one
// call. With the parent's client area starting at screen (100, 50), a control at screen (110, 70)
// comes back as left 10, top 20, which can be held against the layout directly.
RECT rectInParent(HWND window) {
    RECT rect;
    GetWindowRect(window, &rect);
    MapWindowPoints(HWND_DESKTOP, GetParent(window), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// Compares position and size separately, and without stopping, so one run reports every wrong edge
// of a control under its name. The right and bottom of a RECT lie just outside it, so the plain
// differences are the width and height.
void expectAt(HWND window, const layout::Rect& expected, const char* name) {
    const RECT rect = rectInParent(window);
    EXPECT_EQ(rect.left, expected.left) << name;
    EXPECT_EQ(rect.top, expected.top) << name;
    EXPECT_EQ(rect.right - rect.left, expected.width) << name;
    EXPECT_EQ(rect.bottom - rect.top, expected.height) << name;
}

// The font handle stays the control's own and must not be deleted here. A control without a font
// set answers WM_GETFONT with null; GetObjectW then fails and the zeroed LOGFONTW comes back, with
// an empty face name and height 0.
LOGFONTW fontOf(HWND window) {
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof(font),
               &font);
    return font;
}

TEST_F(DemoWindowTest, captionFrameAndClientAreaAreTheDialogsOwn) {
    EXPECT_EQ(windowText(window_), "PalvoKVX for Windows eksport 1.0.0 (20)");
    RECT client;
    GetClientRect(window_, &client);
    // A client rectangle starts at (0, 0), so right and bottom are the width and height
    // themselves.
    EXPECT_EQ(client.right, layout::clientWidth);
    EXPECT_EQ(client.bottom, layout::clientHeight);

    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared; a plain
    // truth test would also pass for a bare border.
    EXPECT_EQ(style & WS_CAPTION, WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX));
    EXPECT_TRUE(GetWindowLongPtrW(window_, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);

    RECT work;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT frame;
    GetWindowRect(window_, &frame);
    // Centred means equal margins on both sides of the work area, which excludes the taskbar. One
    // pixel is allowed for an odd remainder: a frame 501 wide in a work area of 1024 leaves 523,
    // split as 261 and 262.
    EXPECT_LE(std::abs((frame.left - work.left) - (work.right - frame.right)), 1);
    EXPECT_LE(std::abs((frame.top - work.top) - (work.bottom - frame.bottom)), 1);
}

TEST_F(DemoWindowTest, controlsLieWhereTheLayoutPutsThemWithTheirCaptionsAndFonts) {
    // A null class or caption and a font height of 0 mean "not checked"; an empty caption is
    // checked and must be empty. Label2 and Label3 are absent because their size follows their
    // text, which labelsAreAsLargeAsTheirTexts measures.
    struct Expected {
        ControlId id;
        const char* name;
        const wchar_t* windowClass;
        layout::Rect at;
        const char* caption;
        int fontHeight;
    };
    const Expected controls[] = {
        {win32::idPanel_Right, "Panel_Right", nullptr, layout::Panel_Right, "", 0},
        {win32::idImage1, "Image1", L"Static", layout::Image1, "", -11},
        {win32::idLabel1, "Label1", L"Static", layout::Label1, "Eksport av samtalelogg", -16},
        {win32::idEditDBname, "EditDBname", L"Edit", layout::EditDBname, nullptr, -11},
        {win32::idButton_FindDB, "Button_FindDB", L"Button", layout::Button_FindDB, "Finn", -11},
        {win32::idEditOutput, "EditOutput", L"Edit", layout::EditOutput, nullptr, -11},
        {win32::idButton_FindOutput, "Button_FindOutput", L"Button", layout::Button_FindOutput,
         "Finn", -11},
        {win32::idButton_Export, "Button_Export", L"Button", layout::Button_Export, "Eksporter",
         -11},
        {win32::idButton_Close, "Button_Close", L"Button", layout::Button_Close, "Lukk", -11},
        {win32::idCheckBox_Archive, "CheckBox_Archive", L"Button", layout::CheckBox_Archive,
         "Lag arkiv for overlevering (vedlegg, oversikt, søk)", -11},
        {win32::idStatusBar1, "StatusBar1", STATUSCLASSNAMEW, layout::StatusBar1, nullptr, 0},
    };
    for (const Expected& expected : controls) {
        const HWND window = control(window_, expected.id);
        // Stops here, since the checks below would only query a null window.
        ASSERT_TRUE(window) << expected.name;
        expectAt(window, expected.at, expected.name);
        if (expected.windowClass) {
            wchar_t className[64] = {};
            GetClassNameW(window, className, 64);
            // Window class names are case-insensitive to the system, so the comparison is too.
            EXPECT_EQ(lstrcmpiW(className, expected.windowClass), 0) << expected.name;
        }
        if (expected.caption) {
            EXPECT_EQ(windowText(window), expected.caption) << expected.name;
        }
        if (expected.fontHeight != 0) {
            const LOGFONTW font = fontOf(window);
            EXPECT_EQ(platform::narrowed(font.lfFaceName), "Tahoma") << expected.name;
            // A negative height asks for the height of the characters themselves, without the
            // internal leading, so -11 and 11 would select different sizes.
            EXPECT_EQ(font.lfHeight, expected.fontHeight) << expected.name;
            EXPECT_EQ(font.lfWeight, expected.id == win32::idLabel1 ? FW_BOLD : FW_NORMAL)
                << expected.name;
        }
    }
    // Push buttons, the one with the focus (Export) the default.
    for (const ControlId id : {win32::idButton_FindDB, win32::idButton_FindOutput,
                               win32::idButton_Export, win32::idButton_Close})
        EXPECT_EQ(GetWindowLongPtrW(control(window_, id), GWL_STYLE) & BS_TYPEMASK,
                  id == win32::idButton_Export ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    // A check box of its own, unchecked.
    const HWND archive = control(window_, win32::idCheckBox_Archive);
    // The button type is a number in the low bits, not a set of flags: BS_AUTOCHECKBOX is 3, which
    // contains the bits of BS_DEFPUSHBUTTON (1) and BS_CHECKBOX (2). It must be masked out and
    // compared whole.
    EXPECT_EQ(GetWindowLongPtrW(archive, GWL_STYLE) & BS_TYPEMASK, BS_AUTOCHECKBOX);
    EXPECT_EQ(SendMessageW(archive, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    // Editable, and no limit below the system's own.
    for (const ControlId id : {win32::idEditDBname, win32::idEditOutput}) {
        EXPECT_FALSE(GetWindowLongPtrW(control(window_, id), GWL_STYLE) & ES_READONLY);
        // 0x7FFFFFFE is what a single-line edit box reports once its limit is lifted with
        // EM_SETLIMITTEXT and 0; the limit it is created with is far lower.
        EXPECT_GE(SendMessageW(control(window_, id), EM_GETLIMITTEXT, 0, 0), 0x7FFFFFFE);
    }
}

// "Fra:" and "Til:" are as large as their texts in the label's font (the layout's sizes are
// Tahoma's; another font in its place must not cut the colon off), from the layout's corner.
TEST_F(DemoWindowTest, labelsAreAsLargeAsTheirTexts) {
    // Only the corner of each layout rectangle is used; width and height are measured below.
    for (const auto& [id, at, caption] : {std::tuple{win32::idLabel2, layout::Label2, L"Fra:"},
                                          std::tuple{win32::idLabel3, layout::Label3, L"Til:"}}) {
        const HWND label = control(window_, id);
        ASSERT_TRUE(label) << id;
        EXPECT_EQ(windowText(label), platform::narrowed(caption));
        const HDC dc = GetDC(label);
        // A fresh device context holds the system font, so the label's own must be selected before
        // measuring, and the old one put back before the context is released.
        const HGDIOBJ old =
            SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
        SIZE text{};
        GetTextExtentPoint32W(dc, caption, lstrlenW(caption), &text);
        SelectObject(dc, old);
        ReleaseDC(label, dc);
        EXPECT_EQ(platform::narrowed(fontOf(label).lfFaceName), "Tahoma");
        EXPECT_EQ(fontOf(label).lfHeight, -11);
        expectAt(label, {at.left, at.top, static_cast<int>(text.cx), static_cast<int>(text.cy)},
                 platform::narrowed(caption).c_str());
    }
}

// Unlike a label, the check box cannot grow: the buttons to its right leave it no more room, and
// its text goes on two lines.
TEST_F(DemoWindowTest, checkBoxTextFitsBesideItsBox) {
    const HWND box = control(window_, win32::idCheckBox_Archive);
    ASSERT_TRUE(box);
    // Without this style the button would draw its text on one line, and the wrapped measurement
    // below would not describe it.
    EXPECT_TRUE(GetWindowLongPtrW(box, GWL_STYLE) & BS_MULTILINE);
    const std::wstring caption = platform::widened(windowText(box));
    const HDC dc = GetDC(box);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0)));
    // Beside the box's square and the gap after it, as the system draws them.
    RECT text{0, 0, layout::CheckBox_Archive.width - GetSystemMetrics(SM_CXMENUCHECK) - 4, 0};
    // DT_CALCRECT draws nothing: it wraps at the given width and moves the bottom down to fit the
    // lines. As top is 0, bottom is then the text height.
    DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &text,
              DT_CALCRECT | DT_WORDBREAK);
    SelectObject(dc, old);
    ReleaseDC(box, dc);
    EXPECT_LE(text.bottom, layout::CheckBox_Archive.height) << text.right;
}

TEST_F(DemoWindowTest, tabOrderRunsFromExportToTheCheckBoxSkippingDisabledControls) {
    // Seven steps from Export end at Export again, which shows that the order is a closed ring
    // with no further stop in it.
    const std::vector<int> afterExport{win32::idButton_Close,      win32::idEditDBname,
                                       win32::idButton_FindDB,     win32::idEditOutput,
                                       win32::idButton_FindOutput, win32::idCheckBox_Archive,
                                       win32::idButton_Export};
    // Asks the dialog manager for each next stop without moving the focus. The search wraps around
    // at the end, so the number of steps is what ends the loop.
    const auto walk = [this](HWND from, std::size_t steps) {
        std::vector<int> visited;
        for (HWND at = from; visited.size() < steps;) {
            at = GetNextDlgTabItem(window_, at, FALSE);
            visited.push_back(GetDlgCtrlID(at));
        }
        return visited;
    };
    const HWND exportButton = control(window_, win32::idButton_Export);
    ASSERT_TRUE(IsWindowEnabled(exportButton)); // the demo store was found
    // With no starting control the search begins at the first tab stop.
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(window_, nullptr, FALSE)), win32::idButton_Export);
    EXPECT_EQ(walk(exportButton, 7), afterExport);

    EnableWindow(exportButton, FALSE);
    // Export follows the check box in the ring; disabled, it is passed over, so a single step
    // lands on Close.
    EXPECT_EQ(walk(control(window_, win32::idCheckBox_Archive), 1),
              std::vector<int>{win32::idButton_Close});
}

TEST_F(DemoWindowTest, statusBarHasFourPanelsWithTheirDesignTextsAndTheStoreFound) {
    const HWND bar = control(window_, win32::idStatusBar1);
    int edges[8] = {};
    // The message returns the number of panels and fills in their right edges, not their widths:
    // 150, 300, 450 are three panels of 150 each. An edge of -1 means that the panel runs to the
    // end of the bar.
    ASSERT_EQ(SendMessageW(bar, SB_GETPARTS, 8, reinterpret_cast<LPARAM>(edges)), 4);
    EXPECT_EQ(edges[0], 150);
    EXPECT_EQ(edges[1], 300);
    EXPECT_EQ(edges[2], 450);
    EXPECT_EQ(edges[3], -1);
    EXPECT_EQ(panelText(window_, 0), "Samtaler");
    EXPECT_EQ(panelText(window_, 1), "Meldinger");
    EXPECT_EQ(panelText(window_, 2), "Filer");
    EXPECT_EQ(panelText(window_, 3), "Klar");
    RECT last;
    SendMessageW(bar, SB_GETRECT, 3, reinterpret_cast<LPARAM>(&last));
    // Here the -1 edge is resolved to pixels, and the last panel must reach the full width of the
    // bar.
    EXPECT_EQ(last.right, layout::StatusBar1.width);
}

// The session is declared before the logo, so it is open when the picture is decoded and ends only
// after the logo is destroyed. The picture must have exactly the layout's size for Image1, so that
// it fills its place without scaling.
TEST(LogoBitmapTest, decodesThePngLogoAtItsOwnSize) {
    const win32::OleSession ole;
    const win32::LogoBitmap logo;
    ASSERT_TRUE(logo.loaded());
    EXPECT_EQ(logo.size().cx, layout::Image1.width);
    EXPECT_EQ(logo.size().cy, layout::Image1.height);
}

} // namespace
} // namespace palvo::test
