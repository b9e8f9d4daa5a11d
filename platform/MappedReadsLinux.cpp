#include "platform/MappedReads.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>

namespace palvo::platform {

namespace {

std::atomic<bool> shrank{false};
std::uintptr_t pageSize = 4096;
struct sigaction previous {};

// A read beyond the end of a mapped file (BUS_ADRERR) gets a page of zeros in place of the
// page that is gone, and goes on. Any other fault is left to what was there before: returning
// repeats the faulting access under that handler.
extern "C" void readZerosBeyondTheEnd(int, siginfo_t* info, void*) {
    if (info->si_code == BUS_ADRERR) {
        const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(info->si_addr);
        void* page = reinterpret_cast<void*>(address & ~(pageSize - 1));
        if (::mmap(page, pageSize, PROT_READ, MAP_FIXED | MAP_PRIVATE | MAP_ANONYMOUS, -1, 0) !=
            MAP_FAILED) {
            shrank.store(true);
            return;
        }
    }
    ::sigaction(SIGBUS, &previous, nullptr);
}

} // namespace

void guardMappedReads() {
    static std::once_flag once;
    std::call_once(once, [] {
        pageSize = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        struct sigaction action {};
        action.sa_sigaction = readZerosBeyondTheEnd;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGBUS, &action, &previous);
    });
    shrank.store(false);
}

bool mappedFileShrank() noexcept {
    return shrank.load();
}

} // namespace palvo::platform
