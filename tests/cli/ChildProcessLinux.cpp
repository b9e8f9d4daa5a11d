// Child processes on POSIX: posix_spawn with the output streams opened onto files.
#include "tests/cli/ChildProcess.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace palvo::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::filesystem::path& folder) {
    // The argument array needs writable, null-terminated strings, so it points into these copies,
    // which must stay unchanged until the spawn.
    std::vector<std::string> all = {program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    // The program is taken as a path, without a search of PATH. If the spawn fails, id_ stays -1
    // and wait() returns -1 at once.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) == 0)
        id_ = child;
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    wait();
}

int ChildProcess::wait() {
    // A process can be reaped only once, so later calls, the destructor's among them, get the
    // stored status.
    if (waited_ || id_ < 0)
        return status_;
    int status = 0;
    ::waitpid(static_cast<pid_t>(id_), &status, 0);
    waited_ = true;
    // An exit with 3 gives 3; an end by SIGTERM, signal 15, gives 143.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
}

void ChildProcess::signal(int number) {
    ::kill(static_cast<pid_t>(id_), number);
}

// Compares the target of each descriptor's link with the path as given, so the file must be named
// by the absolute path the kernel shows. If the folder cannot be opened, the loop is empty and the
// answer is false.
bool ChildProcess::holdsOpen(const std::filesystem::path& file) const {
    std::error_code gone;
    const std::filesystem::path descriptors = "/proc/" + std::to_string(id_) + "/fd";
    for (const auto& entry : std::filesystem::directory_iterator(descriptors, gone)) {
        std::error_code closed;
        if (std::filesystem::read_symlink(entry.path(), closed) == file)
            return true;
    }
    return false;
}

} // namespace palvo::test
