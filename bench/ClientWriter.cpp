// Stands in for the messaging client while an export runs: keeps the store open, commits one new
// message at a time with a busy timeout of 1 s, as a client would, and reports how long its
// commits had to wait for a lock and how long they took in all (their own writes included).
//
//   palvo-client-writer [--interval MS | --interval MIN-MAX] STORE
//
// Commits every 50 ms by default, every MS milliseconds, or after a pause drawn evenly from MIN
// to MAX milliseconds each time. Runs until SIGINT or SIGTERM, then prints
// "commits N  failed F  longest wait W ms  longest commit C ms" and exits 1 if any commit
// failed.
#include "store/Statement.h"
#include "tests/fixtures/FixtureStore.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <random>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

volatile std::sig_atomic_t stopped = 0;

extern "C" void stop(int) {
    stopped = 1;
}

using Clock = std::chrono::steady_clock;

// The engine's own busy timeout, with its pauses, that also tells how long a commit waited.
struct LockWait {
    Clock::time_point began;
    Clock::time_point ended;
    bool waited = false;
};

extern "C" int waitForLock(void* context, int attempts) {
    static constexpr int pausesMs[] = {1, 2, 5, 10, 15, 20, 25, 25, 25, 50, 50, 100};
    auto& wait = *static_cast<LockWait*>(context);
    const auto now = Clock::now();
    if (attempts == 0) {
        wait.began = now;
        wait.waited = true;
    }
    if (now - wait.began >= std::chrono::seconds(1))
        return 0;
    const std::size_t pause = std::min<std::size_t>(attempts, std::size(pausesMs) - 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(pausesMs[pause]));
    wait.ended = Clock::now();
    return 1;
}

struct Interval {
    long shortest = 50;
    long longest = 50;
};

bool parseInterval(const std::string& text, Interval& interval) {
    std::size_t used = 0;
    try {
        interval.shortest = std::stol(text, &used);
        interval.longest = interval.shortest;
        if (used < text.size() && text[used] == '-') {
            const std::string rest = text.substr(used + 1);
            interval.longest = std::stol(rest, &used);
            used += text.size() - rest.size();
        }
    } catch (const std::exception&) {
        return false;
    }
    return used == text.size() && interval.shortest > 0 && interval.longest >= interval.shortest;
}

} // namespace

int main(int argc, char** argv) {
    Interval interval;
    const bool valid = argc == 2 || (argc == 4 && std::string(argv[1]) == "--interval" &&
                                     parseInterval(argv[2], interval));
    if (!valid) {
        std::fprintf(stderr, "usage: palvo-client-writer [--interval MS | --interval MIN-MAX] "
                             "STORE\n");
        return 2;
    }
    std::signal(SIGINT, stop);
    std::signal(SIGTERM, stop);
    palvo::test::FixtureStore client(argv[argc - 1], "");
    LockWait wait;
    sqlite3_busy_handler(client.handle(), waitForLock, &wait);

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> pause(interval.shortest, interval.longest);
    long commits = 0;
    long failed = 0;
    Clock::duration longestWait{};
    Clock::duration longestCommit{};
    auto next = Clock::now();
    for (long n = 1; !stopped; ++n) {
        next += std::chrono::milliseconds(pause(random));
        while (!stopped && Clock::now() < next)
            std::this_thread::sleep_for(
                std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(20)));
        if (stopped)
            break;
        const auto began = Clock::now();
        wait.waited = false;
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
        longestCommit = std::max(longestCommit, Clock::now() - began);
        if (wait.waited)
            longestWait = std::max(longestWait, wait.ended - wait.began);
    }
    const auto ms = [](Clock::duration duration) {
        return std::chrono::duration<double, std::milli>(duration).count();
    };
    std::printf("commits %ld  failed %ld  longest wait %.1f ms  longest commit %.1f ms\n", commits,
                failed, ms(longestWait), ms(longestCommit));
    return failed ? 1 : 0;
}
