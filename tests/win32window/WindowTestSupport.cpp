/*
 * Drives the native window from a test: it runs helper programs, prepares a demo store, reads
 * control texts and answers modal dialogs. DemoWindowTest::SetUp joins the parts: demoAppData
 * yields the store's folder, servicesFor wraps it in callbacks, and the window built on them is
 * then reached through its handle. A modal dialog holds up the thread that shows it, so a
 * DialogAnswerer must be constructed before the call that opens the dialog, and on that same
 * thread.
 */
#include "tests/win32window/WindowTestSupport.h"

#include "platform/Utf16.h"
#include "win32window/ControlIds.h"

#include <chrono>
#include <commctrl.h>

namespace palvo::test {

// Only the program is quoted here. The arguments go in verbatim, so a caller quotes those with
// spaces, as demoAppData does.
Process::Process(const std::string& program, const std::string& arguments) {
    std::wstring commandLine(1, L'"');
    commandLine += platform::widened(program);
    commandLine += L"\" ";
    commandLine += platform::widened(arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    // CreateProcessW may write into the command line, so it gets the string's own mutable buffer.
    if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        throw std::runtime_error("cannot start " + program);
    CloseHandle(process.hThread);
    handle_ = process.hProcess;
    id_ = process.dwProcessId;
}

Process::~Process() {
    // A timeout of 0 only asks whether the process has ended, without waiting.
    if (WaitForSingleObject(handle_, 0) == WAIT_TIMEOUT)
        TerminateProcess(handle_, 99);
    CloseHandle(handle_);
}

std::optional<DWORD> Process::exitCode(DWORD timeoutMilliseconds) const {
    DWORD code = 0;
    // The wait comes first because GetExitCodeProcess also succeeds on a running process and then
    // gives STILL_ACTIVE (259).
    if (WaitForSingleObject(handle_, timeoutMilliseconds) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(handle_, &code))
        return std::nullopt;
    return code;
}

const std::string& demoAppData() {
    static TempFolder folder;
    // If the initialiser throws, `made` stays uninitialised and the next call runs the maker
    // again.
    static const std::string made = [] {
        std::string quoted(1, '"');
        quoted += utf8(folder.path());
        quoted += '"';
        const Process maker(PALVO_DEMO_STORE_COMMAND, quoted);
        // A maker still running after two minutes gives no value, which also compares unequal to
        // 0, so slowness and failure both throw.
        if (maker.exitCode(120000) != 0u)
            throw std::runtime_error("make-demo-store failed");
        return utf8(folder.path());
    }();
    return made;
}

FormServices servicesFor(const std::string& appData, const std::string& documents) {
    FormServices services;
    // The callbacks hold copies of the strings, so the services may outlive the arguments.
    services.appDataFolder = [appData] { return appData; };
    services.homePathFolder = [appData] { return appData; };
    services.documentsFolder = [documents] { return documents; };
    // The user's registry is left alone: the box starts unchecked and its clicks are not kept.
    services.archiveChosen = [] { return false; };
    services.rememberArchiveChoice = [](bool) {};
    return services;
}

std::string windowText(HWND window) {
    // The buffer needs one more character for the terminator. The reported length may exceed the
    // real one, so the count actually copied sets the final size.
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), int(text.size()))));
    return platform::narrowed(text);
}

HWND control(HWND form, int id) {
    // The status bar lies in the window, every other control in Panel_Right.
    if (const HWND direct = GetDlgItem(form, id))
        return direct;
    return GetDlgItem(GetDlgItem(form, win32::idPanel_Right), id);
}

std::string panelText(HWND form, int panel) {
    const HWND bar = control(form, win32::idStatusBar1);
    // The low word is the text's length; the high word tells how the text is drawn.
    const LRESULT length = SendMessageW(bar, SB_GETTEXTLENGTHW, panel, 0);
    std::wstring text(LOWORD(length) + 1, L'\0');
    SendMessageW(bar, SB_GETTEXTW, panel, reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(length));
    return platform::narrowed(text);
}

void click(HWND form, int id) {
    const HWND button = control(form, id);
    // SendMessageW returns only when the handler is done, so a click that opens a modal dialog
    // blocks here until the dialog closes.
    SendMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

namespace {

BOOL CALLBACK collectStaticText(HWND child, LPARAM into) {
    wchar_t className[32] = {};
    GetClassNameW(child, className, 32);
    if (lstrcmpiW(className, L"Static") == 0) {
        wchar_t text[1024] = {};
        GetWindowTextW(child, text, 1024);
        *reinterpret_cast<std::wstring*>(into) += text;
    }
    return TRUE;
}

struct Search {
    const std::function<bool(HWND)>* matches;
    HWND found = nullptr;
};

BOOL CALLBACK findDialog(HWND window, LPARAM into) {
    auto& search = *reinterpret_cast<Search*>(into);
    wchar_t className[32] = {};
    GetClassNameW(window, className, 32);
    if (lstrcmpW(className, L"#32770") == 0 && IsWindowVisible(window) &&
        (*search.matches)(window)) {
        // Returning FALSE ends the enumeration at the first match.
        search.found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

std::string staticTexts(HWND dialog) {
    std::wstring text;
    EnumChildWindows(dialog, collectStaticText, reinterpret_cast<LPARAM>(&text));
    return platform::narrowed(text);
}

std::function<bool(HWND)> titled(const std::string& title) {
    return [title](HWND dialog) { return windowText(dialog) == title; };
}

DialogAnswerer::DialogAnswerer(std::function<bool(HWND)> matches,
                               std::function<void(HWND)> answer) {
    // Taken before the watcher starts; inside the lambda the call would name the watcher's own
    // thread.
    const DWORD thread = GetCurrentThreadId();
    watcher_ =
        std::thread([this, thread, matches = std::move(matches), answer = std::move(answer)] {
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (std::chrono::steady_clock::now() < giveUp) {
                Search search{&matches};
                EnumThreadWindows(thread, findDialog, reinterpret_cast<LPARAM>(&search));
                if (search.found) {
                    answer(search.found);
                    found_ = true;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
}

DialogAnswerer::~DialogAnswerer() {
    // Destroying a joinable thread would end the program. With no matching dialog this join can
    // last the rest of the 60 seconds.
    if (watcher_.joinable())
        watcher_.join();
}

bool DialogAnswerer::answered() {
    // After the join found_ is final; a second call skips the join and returns the same result.
    if (watcher_.joinable())
        watcher_.join();
    return found_;
}

void DemoWindowTest::SetUp() {
    form_ =
        std::make_unique<win32::TForm1>(servicesFor(demoAppData(), utf8(documents_.path())), false);
    window_ = form_->handle();
    form_->show(SW_SHOWNORMAL);
}

} // namespace palvo::test
