// palvo-export on Windows: arguments from the wide command line, Ctrl-C and Ctrl-Break through
// a console control handler, and text to a console written as wide characters, so that the
// console shows it whatever its code page (to a file or pipe it goes as UTF-8 bytes, with the
// same line ends as on Linux).
#include "cli/Console.h"
#include "platform/Utf16.h"

#include <atomic>
#include <cstdio>
#include <memory>

// clang-format off
#include <windows.h>
#include <shellapi.h> // builds on windows.h
// clang-format on

namespace palvo::cli {

namespace {

std::atomic<int> stopRequest{0};

// Runs on a thread of its own that the system starts; the run notes it at its next step.
void (*stopHook)() noexcept = nullptr;

BOOL WINAPI requestStop(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;      // closing the console or logging off ends the process as usual
    stopRequest = 128 + 2; // as after SIGINT
    if (stopHook)
        stopHook();
    return TRUE;
}

bool isConsole(HANDLE handle) {
    DWORD mode = 0;
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

void write(DWORD which, std::FILE* stream, std::string_view text) {
    std::fflush(stream); // what the C library holds goes first
    const HANDLE handle = ::GetStdHandle(which);
    if (isConsole(handle)) {
        const std::wstring wide = platform::widened(text);
        DWORD written = 0;
        ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
        return;
    }
    // As they are: no line end translation, the same bytes as on Linux.
    while (!text.empty()) {
        DWORD written = 0;
        if (!::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
            return;
        text.remove_prefix(written);
    }
}

} // namespace

const SystemHelp systemHelp = {
    R"(PalvoKVX.db in
        %APPDATA%\Dalmund\Palvo KVX when it is there, else in
        %HOMEPATH%\Dalmund\Palvo KVX on the drive %HOMEDRIVE%.)",
    R"(    130  stopped by Ctrl-C or Ctrl-Break: the page being built is dropped,
         the pages written before it are kept
)"};

std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&::LocalFree)> arguments(
        ::CommandLineToArgvW(::GetCommandLineW(), &count), &::LocalFree);
    std::vector<std::string> utf8;
    for (int i = 1; arguments && i < count; ++i)
        utf8.push_back(platform::narrowed(arguments.get()[i]));
    return utf8;
}

void installStopHandlers(void (*onStop)() noexcept) {
    stopHook = onStop;
    ::SetConsoleCtrlHandler(requestStop, TRUE);
}

int stopStatus() {
    return stopRequest;
}

bool standardErrorIsTerminal() {
    return isConsole(::GetStdHandle(STD_ERROR_HANDLE));
}

// Consoles of Windows 10 and later follow the cursor sequences once asked to.
bool prepareTerminal() {
    const HANDLE handle = ::GetStdHandle(STD_ERROR_HANDLE);
    DWORD mode = 0;
    return ::GetConsoleMode(handle, &mode) &&
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

void writeOut(std::string_view text) {
    write(STD_OUTPUT_HANDLE, stdout, text);
}

void writeError(std::string_view text) {
    write(STD_ERROR_HANDLE, stderr, text);
}

} // namespace palvo::cli
