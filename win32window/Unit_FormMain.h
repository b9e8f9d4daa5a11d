// The main window as a native Win32 window: the controls of the store file and output folder
// rows, the archive check box, the Export and Close buttons and the common-controls status bar,
// drawn for the form logic that it inherits.
#pragma once

#include "form/FormView.h"
#include "form/MainFormLogic.h"
#include "win32window/LogoBitmap.h"
#include "win32window/WinHandles.h"

#include <windows.h>

namespace palvo::win32 {

// The fields, FormCreate, the handlers and UpdateStatusbar are the logic's; the window builds the
// controls, shows what the logic writes and hands it the clicks. No exception leaves a window
// procedure: each handler's error is shown by the error report and the window goes on.
class TForm1 : private FormView, public MainFormLogic {
public:
    // Builds the window, hidden, and runs FormCreate. The thread needs an OleSession for the
    // logo and the folder dialog. endsProgram: destroying the window posts WM_QUIT.
    explicit TForm1(FormServices services = {}, bool endsProgram = true);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    // Null once the window has been destroyed.
    HWND handle() const noexcept { return window_.get(); }
    void show(int showCommand);
    // One message of a message loop: keyboard navigation between the controls first.
    void dispatch(MSG& message) noexcept;

private:
    static LRESULT CALLBACK windowProcedure(HWND, UINT, WPARAM, LPARAM) noexcept;
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
    void onCommand(int id, int notification);
    void onDrawItem(const DRAWITEMSTRUCT& item) const;
    LRESULT onControlColour(HDC dc, HWND control) const;
    void requestClose() noexcept;
    void closeIfRequested() noexcept;

    void buildControls();
    HWND child(const wchar_t* windowClass, const char* caption, DWORD style, DWORD exStyle, int id,
               int left, int top, int width, int height, HWND parent);
    HWND buttonFor(FormButton which) const noexcept;
    HWND editFor(FormEdit which) const noexcept;

    void setCaption(const std::string& caption) override;
    void setEditText(FormEdit which, const std::string& text) override;
    std::string editText(FormEdit which) const override;
    bool archiveChecked() const override;
    void setArchiveChecked(bool checked) override;
    void setButtonEnabled(FormButton which, bool enabled) noexcept override;
    void setPanelText(int panel, const std::string& text) noexcept override;
    std::optional<std::string> chooseStoreFile(const FileOpenSettings& settings) override;
    std::optional<std::string> chooseFolder(const FolderBrowseSettings& settings) override;
    bool askYesNo(const std::string& text) override;
    bool openInDefaultProgram(const std::string& file) override;
    void processPendingEvents() override;
    void closeWindow() override;

    bool endsProgram_;
    UniqueFont controlFont_;
    UniqueFont headingFont_;
    LogoBitmap logo_;
    UniqueWindow window_; // destroyed before the fonts and the logo that its controls use
    HWND Panel_Right = nullptr;
    HWND Image1 = nullptr;
    HWND Label1 = nullptr;
    HWND EditDBname = nullptr;
    HWND Button_FindDB = nullptr;
    HWND EditOutput = nullptr;
    HWND Button_FindOutput = nullptr;
    HWND CheckBox_Archive = nullptr;
    HWND Button_Export = nullptr;
    HWND Button_Close = nullptr;
    HWND StatusBar1 = nullptr;
    HWND lastFocus_ = nullptr; // given back when the window is activated again
    int handlerDepth_ = 0;     // window procedure calls under way
    bool closeRequested_ = false;
};

} // namespace palvo::win32
