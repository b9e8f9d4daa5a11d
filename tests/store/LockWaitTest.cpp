// The connection's wait for a lock that a committing client holds: a commit is waited for, the
// waiting reader never holds the client up, and a stop request ends the wait.
#include "store/Connection.h"
#include "store/MessageStore.h"
#include "tests/store/StoreTestSupport.h"

#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using palvo::Connection;
using palvo::ConversationSelection;
using palvo::test::databaseErrorOf;
using palvo::test::fixtureErrorOf;
using palvo::test::FixtureStore;
using palvo::test::remainingTexts;
using palvo::test::storeName;
using palvo::test::TempFolder;
using namespace std::chrono_literals;

using Texts = std::vector<std::string>;

// A client in the middle of its commit: it holds the exclusive lock from the moment held() is
// ready until release() is called or the limit is over, then commits its new conversation.
class CommittingClient {
public:
    CommittingClient(const TempFolder& folder, std::chrono::milliseconds limit)
        : client_(folder / storeName) {
        client_.run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('4711')");
        thread_ = std::thread([this, limit] {
            client_.run("BEGIN EXCLUSIVE; INSERT INTO ConversationEntities (ContactNumber) "
                        "VALUES ('4722')");
            held_.set_value();
            released_.get_future().wait_for(limit);
            commitError_ = fixtureErrorOf(client_, "COMMIT");
        });
        held_.get_future().wait();
    }
    ~CommittingClient() { join(); }
    CommittingClient(const CommittingClient&) = delete;
    CommittingClient& operator=(const CommittingClient&) = delete;

    void release() {
        if (!releasedOnce_) {
            releasedOnce_ = true;
            released_.set_value();
        }
    }

    // The error the client's commit met, once it is over.
    const std::string& commitError() {
        join();
        return commitError_;
    }

private:
    void join() {
        release();
        if (thread_.joinable())
            thread_.join();
    }

    FixtureStore client_;
    std::promise<void> held_;
    std::promise<void> released_;
    bool releasedOnce_ = false;
    std::string commitError_;
    std::thread thread_;
};

Texts conversationNumbers(Connection& connection) {
    ConversationSelection conversations(connection);
    return remainingTexts(conversations, "ContactNumber");
}

enum class Moment { open, selection };

class LockHeldForAMoment : public testing::TestWithParam<Moment> {};

// The client's lock comes free after 200 ms, well within the wait: the reader goes on and reads
// what the client committed. The client's connection has no busy timeout, so a lock of the
// waiting reader would have failed its commit.
TEST_P(LockHeldForAMoment, isWaitedFor_theClientCommitsWithoutWaiting_theReaderSeesTheCommit) {
    TempFolder folder;
    Connection connection;
    if (GetParam() == Moment::selection) {
        FixtureStore(folder / storeName);
        connection.open(folder / storeName);
    }
    CommittingClient client(folder, 200ms);

    if (GetParam() == Moment::open)
        connection.open(folder / storeName);
    const Texts numbers = conversationNumbers(connection);

    EXPECT_EQ(client.commitError(), "<no error>");
    EXPECT_EQ(numbers, (Texts{"4711", "4722"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, LockHeldForAMoment,
                         testing::Values(Moment::open, Moment::selection),
                         [](const testing::TestParamInfo<Moment>& moment) {
                             return moment.param == Moment::open ? "atOpen" : "atASelection";
                         });

// Interrupted while it waits, the selection fails with the engine's "database is locked" at
// once: were it still waiting when the client lets go after 3 s, it would read the rows.
TEST(LockWait, stopRequestEndsTheWait) {
    TempFolder folder;
    FixtureStore(folder / storeName);
    Connection connection;
    connection.open(folder / storeName, 60s);
    CommittingClient client(folder, 3s);
    std::thread stop([&connection] {
        std::this_thread::sleep_for(50ms);
        connection.interrupt();
    });

    const std::string error = databaseErrorOf([&] { conversationNumbers(connection); });
    client.release();
    stop.join();

    EXPECT_EQ(error, "database is locked");
    EXPECT_EQ(client.commitError(), "<no error>");
}

} // namespace
