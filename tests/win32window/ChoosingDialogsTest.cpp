// The two choosing dialogs as the system shows them for the window: owned by it, with the
// settings of the store file choice and the folder choice, and their answers reaching the form.
#include "form/FormTexts.h"
#include "platform/Utf16.h"
#include "tests/win32window/WindowTestSupport.h"
#include "win32window/ControlIds.h"

#include <chrono>
#include <commctrl.h>
#include <dlgs.h>
#include <filesystem>
#include <thread>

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

HWND descendantOfClass(HWND parent, const wchar_t* windowClass) {
    struct Search {
        const wchar_t* windowClass;
        HWND found;
    } search{windowClass, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM into) -> BOOL {
            auto& wanted = *reinterpret_cast<Search*>(into);
            wchar_t className[32] = {};
            GetClassNameW(child, className, 32);
            if (lstrcmpiW(className, wanted.windowClass) != 0)
                return TRUE;
            wanted.found = child;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The text of the folder tree's selected item; the tree lives in this process, so its item can
// be read from any of its threads.
std::string selectedFolderName(HWND dialog) {
    const HWND tree = descendantOfClass(dialog, WC_TREEVIEWW);
    const auto item =
        reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CARET, 0));
    if (!tree || !item)
        return {};
    wchar_t text[MAX_PATH] = {};
    TVITEMW request{};
    request.mask = TVIF_TEXT;
    request.hItem = item;
    request.pszText = text;
    request.cchTextMax = MAX_PATH;
    SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&request));
    return platform::narrowed(text);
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
    // Away from the temporary folder, whose changes (other tests' files) make the tree of Wine's
    // dialog refresh that branch and drop the selection.
    struct OwnFolder {
        fs::path path = L"C:\\palvo-browse-" + std::to_wstring(GetCurrentProcessId());
        OwnFolder() { fs::create_directory(path); }
        ~OwnFolder() { fs::remove(path); }
    } own;
    const fs::path& startFolder = own.path;
    const std::string start = utf8(startFolder);
    form_->outputPath = start;
    SetErrorMode(0);
    const UINT errorModeBefore = GetErrorMode();
    UINT errorModeMeanwhile = 0;
    HWND owner = nullptr;
    RECT shown{};
    DialogAnswerer answerer(
        [this](HWND dialog) { return GetWindow(dialog, GW_OWNER) == window_; },
        [&](HWND dialog) {
            owner = GetWindow(dialog, GW_OWNER);
            GetWindowRect(dialog, &shown);
            errorModeMeanwhile = GetErrorMode();
            // The tree is filled and its start folder selected while the dialog settles.
            const std::string leaf = utf8(startFolder.filename());
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (selectedFolderName(dialog) != leaf && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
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
    // OK, with the selection left as the dialog made it, chooses the preselected folder.
    EXPECT_EQ(form_->outputPath, start);
    EXPECT_EQ(windowText(control(window_, win32::idEditOutput)), start);
}

} // namespace
} // namespace palvo::test
