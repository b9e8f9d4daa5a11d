#include "win32window/Unit_FormMain.h"

#include "form/FormLayout.h"
#include "platform/LocalClock.h"
#include "platform/Utf16.h"
#include "win32window/ChoosingDialogs.h"
#include "win32window/ControlIds.h"
#include "win32window/ErrorReport.h"

#include <commctrl.h>
#include <shellapi.h>
#include <stdexcept>
#include <string>

namespace palvo::win32 {

namespace {

constexpr wchar_t formClass[] = L"TForm1";
// A fixed dialog frame with a caption and a close box only.
constexpr DWORD formStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD formExStyle = WS_EX_DLGMODALFRAME | WS_EX_APPWINDOW | WS_EX_CONTROLPARENT;

void registerFormClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW form{};
        form.cbSize = sizeof(form);
        form.lpfnWndProc = procedure;
        form.hInstance = instance;
        form.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        form.lpszClassName = formClass;
        // Shared icons of the program's own resource: the system keeps them.
        form.hIcon = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                   GetSystemMetrics(SM_CXICON),
                                                   GetSystemMetrics(SM_CYICON), LR_SHARED));
        form.hIconSm = static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(1), IMAGE_ICON,
                                                     GetSystemMetrics(SM_CXSMICON),
                                                     GetSystemMetrics(SM_CYSMICON), LR_SHARED));
        return RegisterClassExW(&form) != 0;
    }();
    if (!registered)
        throw std::runtime_error("The main window's class cannot be registered");
}

// The window's top-left corner that centres it in the desktop's work area.
POINT centredOrigin(int width, int height) {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left + (work.right - work.left - width) / 2,
            work.top + (work.bottom - work.top - height) / 2};
}

std::wstring wideTextOf(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return text;
}

} // namespace

TForm1::TForm1(FormServices services, bool endsProgram)
    : MainFormLogic(static_cast<FormView&>(*this), std::move(services)), endsProgram_(endsProgram) {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                        ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    registerFormClass(&TForm1::windowProcedure);

    RECT frame{0, 0, formlayout::clientWidth, formlayout::clientHeight};
    AdjustWindowRectEx(&frame, formStyle, FALSE, formExStyle);
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    const POINT origin = centredOrigin(width, height);
    window_.reset(CreateWindowExW(formExStyle, formClass, L"", formStyle, origin.x, origin.y, width,
                                  height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    if (!window_)
        throw std::runtime_error("The main window cannot be created");
    // Until now the system's default handling served the window's creation.
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    buildControls();
    FormCreate();
}

TForm1::~TForm1() {
    if (window_)
        SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0); // no handler runs on a dying form
}

void TForm1::show(int showCommand) {
    ShowWindow(window_.get(), showCommand);
    UpdateWindow(window_.get());
    // The first enabled control in tab order: Export when the store was found, else Close.
    if (const HWND first = GetNextDlgTabItem(window_.get(), nullptr, FALSE))
        SetFocus(first);
}

void TForm1::dispatch(MSG& message) noexcept {
    if (window_ && IsDialogMessageW(window_.get(), &message))
        return;
    TranslateMessage(&message);
    DispatchMessageW(&message);
}

LRESULT CALLBACK TForm1::windowProcedure(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) noexcept {
    auto* form = reinterpret_cast<TForm1*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!form)
        return DefWindowProcW(window, message, wParam, lParam);
    LRESULT result = 0;
    ++form->handlerDepth_;
    try {
        result = form->handle(message, wParam, lParam);
    } catch (...) {
        reportCurrentError(form->window_.get());
    }
    --form->handlerDepth_;
    form->closeIfRequested();
    return result;
}

LRESULT TForm1::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    const HWND window = window_.get();
    switch (message) {
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_DRAWITEM:
        onDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
        return TRUE;
    case WM_CTLCOLORSTATIC:
        return onControlColour(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            lastFocus_ = GetFocus();
        } else if (lastFocus_ && IsChild(window, lastFocus_) && IsWindowEnabled(lastFocus_)) {
            SetFocus(lastFocus_);
            return 0;
        }
        break;
    case WM_NEXTDLGCTL: {
        // What a dialog does with it; the window is none, so the system would ignore it.
        const HWND next = lParam ? reinterpret_cast<HWND>(wParam)
                                 : GetNextDlgTabItem(window, GetFocus(), wParam != 0);
        if (next)
            SetFocus(next);
        return 0;
    }
    case WM_SETTINGCHANGE:
        // "intl" for the regional formats; any other change may touch them as well.
        platform::reloadRegionalFormats();
        break;
    case WM_CLOSE:
        requestClose();
        return 0;
    case WM_DESTROY:
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        window_.release(); // destroyed already; nothing left to destroy
        if (endsProgram_)
            PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void TForm1::onCommand(int id, int notification) {
    // Enter on a focused button comes as that button's click; elsewhere, Enter and Escape reach
    // the window as IDOK and IDCANCEL, which no button answers.
    if (notification != BN_CLICKED)
        return;
    switch (id) {
    case idButton_FindDB:
        Button_FindDBClick();
        break;
    case idButton_FindOutput:
        Button_FindOutputClick();
        break;
    case idButton_Export:
        Button_ExportClick();
        break;
    case idButton_Close:
        Button_CloseClick();
        break;
    case idCheckBox_Archive:
        CheckBox_ArchiveClick();
        break;
    default:
        break;
    }
}

void TForm1::onDrawItem(const DRAWITEMSTRUCT& item) const {
    if (item.hwndItem != Image1)
        return;
    FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
    logo_.draw(item.hDC, item.rcItem.left, item.rcItem.top); // its own size, top-left
}

LRESULT TForm1::onControlColour(HDC dc, HWND control) const {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(control == Label1 ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

void TForm1::requestClose() noexcept {
    // Destroyed once every handler under way has returned: a run in progress still needs the
    // window, and the close box is served from inside the run's event processing.
    closeRequested_ = true;
}

void TForm1::closeIfRequested() noexcept {
    if (closeRequested_ && handlerDepth_ == 0 && !exportRunning() && window_) {
        closeRequested_ = false;
        DestroyWindow(window_.get());
    }
}

HWND TForm1::buttonFor(FormButton which) const noexcept {
    switch (which) {
    case FormButton::Button_FindDB:
        return Button_FindDB;
    case FormButton::Button_FindOutput:
        return Button_FindOutput;
    case FormButton::Button_Export:
        return Button_Export;
    case FormButton::Button_Close:
        return Button_Close;
    }
    return nullptr;
}

HWND TForm1::editFor(FormEdit which) const noexcept {
    return which == FormEdit::EditDBname ? EditDBname : EditOutput;
}

void TForm1::setCaption(const std::string& caption) {
    SetWindowTextW(window_.get(), platform::widened(caption).c_str());
}

void TForm1::setEditText(FormEdit which, const std::string& text) {
    SetWindowTextW(editFor(which), platform::widened(text).c_str());
}

std::string TForm1::editText(FormEdit which) const {
    return platform::narrowed(wideTextOf(editFor(which)));
}

bool TForm1::archiveChecked() const {
    return SendMessageW(CheckBox_Archive, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TForm1::setArchiveChecked(bool checked) {
    SendMessageW(CheckBox_Archive, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TForm1::setButtonEnabled(FormButton which, bool enabled) noexcept {
    const HWND button = buttonFor(which);
    // A disabled control that keeps the focus would leave the keyboard with nowhere to go.
    if (!enabled && GetFocus() == button)
        SendMessageW(window_.get(), WM_NEXTDLGCTL, 0, FALSE);
    EnableWindow(button, enabled);
}

void TForm1::setPanelText(int panel, const std::string& text) noexcept {
    try {
        SendMessageW(StatusBar1, SB_SETTEXTW, static_cast<WPARAM>(panel),
                     reinterpret_cast<LPARAM>(platform::widened(text).c_str()));
    } catch (...) {
        // Out of memory for the wide text: the panel keeps its old text.
    }
}

std::optional<std::string> TForm1::chooseStoreFile(const FileOpenSettings& settings) {
    return win32::chooseStoreFile(window_.get(), settings);
}

std::optional<std::string> TForm1::chooseFolder(const FolderBrowseSettings& settings) {
    return win32::chooseFolder(window_.get(), settings);
}

bool TForm1::askYesNo(const std::string& text) {
    const HWND window = window_.get();
    return MessageBoxW(window, platform::widened(text).c_str(), wideTextOf(window).c_str(),
                       MB_YESNO | MB_ICONINFORMATION) == IDYES;
}

bool TForm1::openInDefaultProgram(const std::string& file) {
    // Values above 32 mean success; the handle is no process, only a legacy status.
    const auto status = reinterpret_cast<INT_PTR>(ShellExecuteW(
        window_.get(), L"open", platform::widened(file).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return status > 32;
}

void TForm1::processPendingEvents() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the loop outside the run
            return;
        }
        dispatch(message);
    }
}

void TForm1::closeWindow() {
    requestClose();
}

} // namespace palvo::win32
