// What palvo-export needs of the operating system's console and process: its arguments as
// UTF-8, stop requests (signals on POSIX, Ctrl-C and Ctrl-Break on Windows), whether standard
// error is a terminal, and UTF-8 text written so that the console shows it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace palvo::cli {

// The arguments after the program name, in UTF-8 whatever the system's code page.
std::vector<std::string> programArguments(int argc, char** argv);

// From here on a stop request is noted, for the run to ask stopStatus() at its next step, and
// onStop is called at once, inside the signal handler (or the console's control thread), so it
// must be safe there. A full disk as a file size limit makes writes fail rather than end the
// process.
void installStopHandlers(void (*onStop)() noexcept);

// 0 while no stop was requested; otherwise the exit status it calls for (130 for SIGINT,
// Ctrl-C and Ctrl-Break, 143 for SIGTERM).
int stopStatus();

bool standardErrorIsTerminal();

// Prepares the terminal on standard error for the progress line's cursor control sequences;
// false where it cannot follow them (a Windows console before Windows 10), so no line is drawn.
bool prepareTerminal();

// Writes UTF-8 text to standard output or standard error: to a console as characters, to a
// file or pipe as UTF-8 bytes.
void writeOut(std::string_view text);
void writeError(std::string_view text);

// The manual's parts that tell this system's ways: the store looked for when none is given,
// and the exit statuses of a stop (indented as the manual is).
struct SystemHelp {
    const char* defaultStore;
    const char* stopStatus;
};
extern const SystemHelp systemHelp;

} // namespace palvo::cli
