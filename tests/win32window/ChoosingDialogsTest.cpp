// The two choosing dialogs as the system shows them for the window: owned by it, with the
// settings of the store file choice and the folder choice, and their answers reaching the form.
#include "frontend/FormTexts.h"
#include "platform/Utf16.h"
#include "tests/win32window/WindowTestSupport.h"
#include "win32window/ControlIds.h"

#include <dlgs.h>
#include <filesystem>

namespace palvo::test {
namespace {

namespace fs = std::filesystem;

// The file name box: the edit box inside the name combo box (cmb13, a ComboBoxEx whose combo box
// holds it) in explorer-style dialogs, edt1 in older ones.
HWND fileNameBox(HWND dialog) {
    HWND edit = nullptr;
    if (const HWND combo = GetDlgItem(dialog, cmb13)) {
        EnumChildWindows(
            combo,
            [](HWND child, LPARAM found) -> BOOL {
                wchar_t className[16] = {};
                GetClassNameW(child, className, 16);
                if (lstrcmpiW(className, L"Edit") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&edit));
    }
    return edit ? edit : GetDlgItem(dialog, edt1);
}

TEST_F(DemoWindowTest, storeDialogOffersTheStoreFileAndAcceptsATypedNameOfNoFile) {
    // A name of no existing file, in the folder that holds the store: the folder decides.
    const std::string storeFolder = demoAppData() + "\\Dalmund\\Palvo KVX";
    const std::string typed = storeFolder + "\\typed-name.db";
    HWND owner = nullptr;
    std::string presetName;
    std::string filter;
    bool readOnlyBoxShown = true;
    DialogAnswerer answerer(titled(formtext::storeDialogTitle), [&](HWND dialog) {
        owner = GetWindow(dialog, GW_OWNER);
        presetName = windowText(fileNameBox(dialog));
        filter = windowText(GetDlgItem(dialog, cmb1));
        readOnlyBoxShown = IsWindowVisible(GetDlgItem(dialog, chx1));
        SetWindowTextW(fileNameBox(dialog), platform::widened(typed).c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    });
    click(window_, win32::idButton_FindDB);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(owner, window_);
    EXPECT_EQ(presetName, "PalvoKVX.db");
    EXPECT_EQ(filter, "PalvoKVX database fil (*.db)");
    EXPECT_FALSE(readOnlyBoxShown);
    EXPECT_EQ(windowText(control(window_, win32::idEditDBname)), typed);
    EXPECT_EQ(form_->dbPath, storeFolder + "\\");
    EXPECT_TRUE(IsWindowEnabled(control(window_, win32::idButton_Export)));
    EXPECT_EQ(panelText(window_, 3), "Klar");
}

TEST_F(DemoWindowTest, folderDialogOpensCentredOnTheMonitorWithTheOutputFolderPreselected) {
    const std::string start = utf8(documents_.path());
    SetErrorMode(0);
    const UINT errorModeBefore = GetErrorMode();
    UINT errorModeMeanwhile = 0;
    HWND owner = nullptr;
    RECT shown{};
    DialogAnswerer answerer([this](HWND dialog) { return GetWindow(dialog, GW_OWNER) == window_; },
                            [&](HWND dialog) {
                                owner = GetWindow(dialog, GW_OWNER);
                                GetWindowRect(dialog, &shown);
                                errorModeMeanwhile = GetErrorMode();
                                PostMessageW(dialog, WM_COMMAND, IDOK, 0);
                            });
    click(window_, win32::idButton_FindOutput);
    ASSERT_TRUE(answerer.answered());
    EXPECT_EQ(owner, window_);
    // No box for a drive without a medium while it is open; the mode as before afterwards.
    EXPECT_TRUE(errorModeMeanwhile & SEM_FAILCRITICALERRORS);
    EXPECT_EQ(GetErrorMode(), errorModeBefore);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT& area = monitor.rcMonitor;
    EXPECT_LE(std::abs((shown.left - area.left) - (area.right - shown.right)), 1);
    EXPECT_LE(std::abs((shown.top - area.top) - (area.bottom - shown.bottom)), 1);
    // OK at once chooses what was preselected.
    EXPECT_EQ(form_->outputPath, start);
    EXPECT_EQ(windowText(control(window_, win32::idEditOutput)), start);
}

} // namespace
} // namespace palvo::test
