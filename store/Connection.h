// A read-only connection to the message store. It never creates the file, never writes to it
// and holds no lock while no selection is open.
#pragma once

#include "store/Statement.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace palvo {

class Selection;

class Connection {
public:
    // How long a statement waits for a lock that a committing client holds before it fails with
    // the engine's "database is locked": a commit takes milliseconds, a lock held longer is not
    // one to wait for.
    static constexpr std::chrono::milliseconds defaultLockWait{5000};

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file read-only and reads its schema, so that a file of another kind or a store
    // locked against readers for longer than lockWait fails here. Closes an open connection
    // first. Every later statement waits as long for a lock; while it waits it holds none, so
    // the client's commit is never held up by the wait.
    void open(const std::string& path, std::chrono::milliseconds lockWait = defaultLockWait);

    // Closes the connection together with every selection still open on it.
    void close() noexcept;

    bool isOpen() const noexcept { return handle_ != nullptr; }

    // Runs statements that return no rows. The store itself is opened read-only, so only the
    // connection's own TEMP database can change.
    void execute(const std::string& sql);

    // Runs one statement once for every value, bound as ?1, in one transaction (the one open, if
    // any).
    void executeForEach(const std::string& sql, const std::vector<std::int64_t>& values);

    // Makes the engine's work in progress on this connection fail at its next step ("interrupted")
    // and a wait for a lock end at once ("database is locked"), now and from then on; for a stop
    // request, from a signal handler or another thread.
    void interrupt() noexcept;

    // The longest LIKE pattern the engine takes, in bytes.
    std::int64_t likePatternLimit() const;

private:
    friend class Selection;

    sqlite3* handle() const;
    void attach(Selection* selection);
    void detach(Selection* selection) noexcept;
    // A statement of this SQL prepared before and kept, or a new one; its values unbound.
    Statement statementFor(const std::string& sql);
    // Keeps the statement of a selection that ended for the next one of the same SQL: the run
    // selects a conversation's rows with the same few statements thousands of times.
    void keep(std::string sql, Statement statement) noexcept;

    static int waitForLock(void* connection, int attempts) noexcept;

    struct Closer {
        void operator()(sqlite3* handle) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> handle_;
    std::vector<Selection*> selections_;
    std::vector<std::pair<std::string, Statement>> kept_; // the last kept at the end
    std::chrono::milliseconds lockWait_ = defaultLockWait;
    std::chrono::steady_clock::time_point waitBegan_;
    std::atomic<bool> stopped_{false};
};

} // namespace palvo
