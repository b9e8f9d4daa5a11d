// The keyboard in the main window, as in a dialog: Tab and Shift+Tab move through the controls,
// the focused push button is the default one and Enter presses it, Escape and Enter elsewhere
// press nothing. The keys are posted and go through the window's own message loop step.
#include "tests/fixtures/CaseName.h"
#include "tests/win32window/WindowTestSupport.h"
#include "win32window/ControlIds.h"

#include <filesystem>
#include <vector>

namespace palvo::test {
namespace {

namespace fs = std::filesystem;

struct Key {
    WPARAM code;
    bool shift = false;
};

struct KeyCase {
    const char* name;
    std::vector<Key> keys;
    int focused; // the control with the focus afterwards; 0: the window is closed
    bool exported;
};

class Keyboard : public DemoWindowTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Down and up to the focused control, with Shift held as the thread's keyboard state tells.
    void press(const Key& key) {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_SHIFT] = key.shift ? 0x80 : 0;
        SetKeyboardState(state);
        const HWND focus = GetFocus();
        PostMessageW(focus, WM_KEYDOWN, key.code, 1);
        PostMessageW(focus, WM_KEYUP, key.code, 0xC0000001);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            form_->dispatch(message);
        state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }
};

TEST_P(Keyboard, movesAndPressesAsInADialog) {
    ASSERT_EQ(GetFocus(), control(window_, win32::idButton_Export));
    for (const Key& key : GetParam().keys)
        press(key);

    EXPECT_EQ(fs::exists(documents_.path() / "Palvo-eksport"), GetParam().exported);
    if (GetParam().focused == 0) {
        EXPECT_FALSE(IsWindow(window_));
        return;
    }
    ASSERT_TRUE(IsWindow(window_));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), GetParam().focused);
    for (const int button : {win32::idButton_Export, win32::idButton_Close, win32::idButton_FindDB,
                             win32::idButton_FindOutput}) {
        const LONG_PTR style = GetWindowLongPtrW(control(window_, button), GWL_STYLE);
        EXPECT_EQ(style & BS_TYPEMASK,
                  button == GetParam().focused ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON)
            << button;
    }
}

const Key enter{VK_RETURN};
const Key tab{VK_TAB};
const Key shiftTab{VK_TAB, true};
const Key escape{VK_ESCAPE};

INSTANTIATE_TEST_SUITE_P(
    Keys, Keyboard,
    ::testing::Values(
        KeyCase{"focusedButtonIsTheDefault", {}, win32::idButton_Export, false},
        KeyCase{"enterPressesTheFocusedExport", {enter}, win32::idButton_Export, true},
        KeyCase{"tabMovesToClose", {tab}, win32::idButton_Close, false},
        KeyCase{"shiftTabMovesBackAndAround",
                {tab, shiftTab, shiftTab},
                win32::idCheckBox_Archive,
                false},
        KeyCase{"enterPressesTheFocusedClose", {tab, enter}, 0, false},
        KeyCase{"escapeDoesNothing", {escape}, win32::idButton_Export, false},
        KeyCase{
            "enterInTheStoreFieldPressesNothing", {tab, tab, enter}, win32::idEditDBname, false}),
    caseName);

} // namespace
} // namespace palvo::test
