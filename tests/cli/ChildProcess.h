// Starting palvo-export as a script would, with its standard output and error going to files,
// and waiting for its exit status.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace palvo::test {

class ChildProcess {
public:
    // Starts the program; its output goes to the files "out" and "err" in the folder.
    ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                 const std::filesystem::path& folder);
    ~ChildProcess(); // waits for the process if nobody did
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The exit status, or 128 + the signal that ended it.
    int wait();

    // SIGINT or SIGTERM on POSIX. Not on Windows, where only a console has Ctrl-C to deliver.
    void signal(int number);

    // Whether the process holds the file open (POSIX, through /proc).
    bool holdsOpen(const std::filesystem::path& file) const;

private:
    long long id_ = -1; // a process id on POSIX, a process HANDLE on Windows
    bool waited_ = false;
    int status_ = -1;
};

} // namespace palvo::test
