// The window program as a user starts it: the toolkit's own options among its arguments neither
// change nor stop it.
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sstream>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Starts the window program as a child process and checks that it settles in its event loop and
// stays there until the test ends it. Each Arguments case supplies what follows the program name;
// the test spawns the child, asks waitsInEventLoop every 10 ms, then sends SIGTERM and judges by
// the wait status. A child that ends by itself is reaped inside that loop, and its status fails
// the test. The check reads /proc, so it needs Linux.
extern char** environ;

namespace palvo {
namespace {

// The program waits in its event loop: its one thread sleeps in poll(2) or ppoll(2).
bool waitsInEventLoop(pid_t program) {
    // The file begins with the number of the system call the process is blocked in. A process on
    // the CPU shows the word "running" instead, which yields neither number below.
    std::istringstream call(test::readFile("/proc/" + std::to_string(program) + "/syscall"));
    long number = -1;
    call >> number;
#ifdef SYS_poll
    // Some architectures, such as arm64, have no poll call, hence the guard.
    if (number == SYS_poll)
        return true;
#endif
    return number == SYS_ppoll;
}

struct Arguments {
    const char* name;
    std::vector<std::string> arguments;
};

class WindowArguments : public ::testing::TestWithParam<Arguments> {};

TEST_P(WindowArguments, areIgnoredAndTheWindowRuns) {
    test::TempFolder user;
    std::vector<std::string> all = {PALVO_WINDOW_PROGRAM};
    all.insert(all.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {
        "QT_QPA_PLATFORM=offscreen", "HOME=" + user.path().string(),
        "APPDATA=" + user.path().string(), "XDG_CONFIG_HOME=" + user.path().string()};
    std::vector<char*> environment;
    for (std::string& variable : variables)
        environment.push_back(variable.data());
    // Inherited variables come last: getenv takes the first match, so the HOME set above wins over
    // the user's.
    for (char** variable = environ; *variable; ++variable)
        if (!std::string_view(*variable).starts_with("QT_"))
            environment.push_back(*variable);
    environment.push_back(nullptr);

    pid_t program = -1;
    ASSERT_EQ(::posix_spawn(&program, argv[0], nullptr, nullptr, argv.data(), environment.data()),
              0);
    int status = 0;
    bool exited = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!waitsInEventLoop(program) && std::chrono::steady_clock::now() < deadline) {
        // WNOHANG returns 0 while the child runs and its pid once it has ended. That also reaps
        // it, so it must not be signalled or waited for again.
        if ((exited = ::waitpid(program, &status, WNOHANG) == program))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!exited) {
        ::kill(program, SIGTERM);
        ::waitpid(program, &status, 0);
    }
    // Ended by the test's SIGTERM, not by itself (a platform it cannot load aborts it).
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

INSTANTIATE_TEST_SUITE_P(
    Toolkit, WindowArguments,
    ::testing::Values(Arguments{"platformThatDoesNotExist", {"-platform", "x"}},
                      Arguments{"styleStyleSheetReverseAndMore",
                                {"-style", "x", "-stylesheet", "/nonexistent.qss", "-reverse",
                                 "-platform", "x", "--unknown", "file.db"}}),
    palvo::test::caseName);

} // namespace
} // namespace palvo
