#include "win32window/Unit_FormMain.h"

#include "frontend/FormLayout.h"
#include "frontend/FormTexts.h"
#include "platform/LocalClock.h"
#include "platform/Utf16.h"
#include "win32window/ChoosingDialogs.h"
#include "win32window/ControlIds.h"
#include "win32window/ErrorReport.h"
#include "win32window/RaisedPanel.h"

#include <commctrl.h>
#include <stdexcept>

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

// The window's top-left corner that centres it in the desktop's work area.
POINT centredOrigin(int width, int height) {
    RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return {work.left + (work.right - work.left - width) / 2,
            work.top + (work.bottom - work.top - height) / 2};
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
    place(L"STATIC", formtext::from, label, 0, idLabel2, formlayout::Label2, Panel_Right);
    place(L"STATIC", formtext::to, label, 0, idLabel3, formlayout::Label3, Panel_Right);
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
    // Enter and Escape reach the window as IDOK and IDCANCEL; no button answers them.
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
    const HWND box = editFor(which);
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(box)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(box, text.data(), int(text.size()))));
    return platform::narrowed(text);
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
