// Stands in for the messaging client while an export runs: keeps the store open, commits one new
// message at a time with a busy timeout of 1 s, as a client would, and reports how long its
// commits had to wait.
//
//   palvo-client-writer [--interval MS | --interval MIN-MAX] STORE
//
// Commits every 50 ms by default, every MS milliseconds, or after a pause drawn evenly from MIN
// to MAX milliseconds each time. Runs until SIGINT or SIGTERM, then prints
// "commits N  failed F  longest wait W ms" and exits 1 if any commit failed.
#include "store/Statement.h"
#include "tests/fixtures/FixtureStore.h"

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
    sqlite3_busy_timeout(client.handle(), 1000);

    using Clock = std::chrono::steady_clock;
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> pause(interval.shortest, interval.longest);
    long commits = 0;
    long failed = 0;
    Clock::duration longest{};
    auto next = Clock::now();
    for (long n = 1; !stopped; ++n) {
        next += std::chrono::milliseconds(pause(random));
        while (!stopped && Clock::now() < next)
            std::this_thread::sleep_for(
                std::min<Clock::duration>(next - Clock::now(), std::chrono::milliseconds(20)));
        if (stopped)
            break;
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
