// palvo-export on Linux: SIGINT and SIGTERM stop the run, text goes out as UTF-8 bytes.
#include "cli/Console.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace palvo::cli {

namespace {

volatile std::sig_atomic_t stopSignal = 0;
void (*stopHook)() noexcept = nullptr;

extern "C" void requestStop(int signal) {
    stopSignal = signal;
    if (stopHook)
        stopHook();
}

void write(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    std::fflush(stream);
}

} // namespace

const SystemHelp systemHelp = {
    R"(PalvoKVX.db in
        $APPDATA/Dalmund/Palvo KVX when it is there, else in
        $HOMEPATH/Dalmund/Palvo KVX (APPDATA defaults to $XDG_DATA_HOME or
        ~/.local/share, HOMEPATH to $HOME).)",
    R"(    130  stopped by SIGINT (Ctrl-C), 143 stopped by SIGTERM: the page being
         built is dropped, the pages written before it are kept
)"};

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

void installStopHandlers(void (*onStop)() noexcept) {
    stopHook = onStop;
    // Without this the kernel ends the process at the limit, leaving no word of why.
    std::signal(SIGXFSZ, SIG_IGN);
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESTART; // a write or read in progress goes on; the run stops after it
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int stopStatus() {
    return stopSignal ? 128 + stopSignal : 0;
}

bool standardErrorIsTerminal() {
    return ::isatty(STDERR_FILENO);
}

bool prepareTerminal() {
    return true;
}

void writeOut(std::string_view text) {
    write(stdout, text);
}

void writeError(std::string_view text) {
    write(stderr, text);
}

} // namespace palvo::cli
