// Child processes on Windows: CreateProcessW with inherited file handles as the output streams
// and the arguments quoted as the C runtime's command line parser reads them back.
#include "platform/Utf16.h"
#include "tests/cli/ChildProcess.h"

#include <stdexcept>
#include <windows.h>

namespace palvo::test {

namespace {

// Backslashes are literal except before a quotation mark, where they are doubled.
std::wstring quoted(const std::wstring& argument) {
    // The surrounding quotation marks keep blanks inside one argument and let an empty argument
    // survive as "".
    std::wstring text = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            // A run of backslashes is only counted here, because the character after it decides
            // how many must be written.
            ++backslashes;
            continue;
        }
        // Before a quotation mark the run is doubled and one more backslash escapes the mark
        // itself: a\"b becomes a\\\"b inside the quotes. Before another character the run goes out
        // unchanged.
        text.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        text += c;
    }
    text.append(backslashes * 2, L'\\');
    return text + L"\"";
}

HANDLE outputFile(const std::filesystem::path& file) {
    // TRUE makes the handle inheritable; without it the child could not write to the file.
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    return ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

} // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder) {
    // CreateProcessW gets no application name below, so it takes the program from the first quoted
    // word.
    std::wstring commandLine = quoted(platform::widened(program));
    for (const std::string& argument : arguments)
        commandLine += L' ' + quoted(platform::widened(argument));
    const HANDLE out = outputFile(folder / "out");
    const HANDLE err = outputFile(folder / "err");
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    // CreateProcessW may write to the command line, hence the mutable buffer.
    const BOOL started = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                          nullptr, nullptr, &startup, &process);
    ::CloseHandle(out);
    ::CloseHandle(err);
    if (!started)
        throw std::runtime_error("cannot start " + program);
    ::CloseHandle(process.hThread);
    // The handle stays open, since wait() and the destructor need it.
    id_ = reinterpret_cast<long long>(process.hProcess);
}

ChildProcess::~ChildProcess() {
    wait();
    if (id_ >= 0)
        ::CloseHandle(reinterpret_cast<HANDLE>(id_));
}

int ChildProcess::wait() {
    // The first call stores the status, so the destructor can call this again at no cost.
    if (waited_ || id_ < 0)
        return status_;
    const HANDLE process = reinterpret_cast<HANDLE>(id_);
    ::WaitForSingleObject(process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process, &code);
    waited_ = true;
    status_ = static_cast<int>(code);
    return status_;
}

void ChildProcess::signal(int) {
    throw std::logic_error("no signals on Windows");
}

} // namespace palvo::test
