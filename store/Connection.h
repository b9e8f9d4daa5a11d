// A read-only connection to the message store. It never creates the file, never writes to it
// and holds no lock while no selection is open.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace palvo {

class Selection;

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens the file read-only and reads its schema, so that a file of another kind or a store
    // locked against readers fails here. Closes an open connection first.
    void open(const std::string& path);

    // Closes the connection together with every selection still open on it.
    void close() noexcept;

    bool isOpen() const noexcept { return handle_ != nullptr; }

    // Runs statements that return no rows. The store itself is opened read-only, so only the
    // connection's own TEMP database can change.
    void execute(const std::string& sql);

    // Runs one statement once for every value, bound as ?1, in one transaction.
    void executeForEach(const std::string& sql, const std::vector<std::int64_t>& values);

    // Makes the engine's work in progress on this connection fail at its next step ("interrupted");
    // for a stop request, from a signal handler or another thread.
    void interrupt() noexcept;

    // The longest LIKE pattern the engine takes, in bytes.
    std::int64_t likePatternLimit() const;

private:
    friend class Selection;

    sqlite3* handle() const;
    void attach(Selection* selection);
    void detach(Selection* selection) noexcept;

    struct Closer {
        void operator()(sqlite3* handle) const noexcept;
    };
    std::unique_ptr<sqlite3, Closer> handle_;
    std::vector<Selection*> selections_;
};

} // namespace palvo
