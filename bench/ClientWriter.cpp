// Stands in for the messaging client while an export runs: commits one new message every 50 ms
// with a busy timeout of 1 s, as a client would, and reports how long its commits had to wait.
//
//   palvo-client-writer STORE
//
// Runs until SIGINT or SIGTERM, then prints "commits N  failed F  longest wait W ms" and exits
// 1 if any commit failed.
#include "store/Statement.h"
#include "tests/fixtures/FixtureStore.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>
#include <stdexcept>
#include <thread>

namespace {

volatile std::sig_atomic_t stopped = 0;

extern "C" void stop(int) {
    stopped = 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: palvo-client-writer STORE\n");
        return 2;
    }
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    palvo::test::FixtureStore client(argv[1], "");
    sqlite3_busy_timeout(client.handle(), 1000);

    using Clock = std::chrono::steady_clock;
    long commits = 0;
    long failed = 0;
    Clock::duration longest{};
    auto next = Clock::now();
    for (long n = 1; !stopped; ++n) {
        next += std::chrono::milliseconds(50);
        std::this_thread::sleep_until(next);
        const auto began = Clock::now();
        try {
            client.run("BEGIN");
            palvo::Statement insert(client.handle(),
                                    "INSERT INTO MessageEntities (ContactNumber, "
                                    "TimeStampUnixTime, Direction, Payload) VALUES "
                                    "('+4790000000', ?1, 0, 'ny melding')");
            insert.bindInteger(1, 1800000000000 + n);
            insert.step();
            insert.finalize();
            client.run("COMMIT");
            ++commits;
        } catch (const std::exception& error) {
            ++failed;
            std::fprintf(stderr, "palvo-client-writer: %s\n", error.what());
            sqlite3_exec(client.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        }
        longest = std::max(longest, Clock::now() - began);
    }
    std::printf("commits %ld  failed %ld  longest wait %.1f ms\n", commits, failed,
                std::chrono::duration<double, std::milli>(longest).count());
    return failed ? 1 : 0;
}
