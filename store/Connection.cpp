#include "store/Connection.h"

#include "platform/FileSystem.h"
#include "platform/MappedReads.h"
#include "store/DatabaseError.h"
#include "store/EngineError.h"
#include "store/Selection.h"
#include "store/Statement.h"
#include "store/Transaction.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <sqlite3.h>

namespace palvo {

namespace {

constexpr std::int64_t mappedBytes = std::int64_t{1} << 40;

// The pause between two tries for a lock, in milliseconds. A try costs next to nothing and holds
// no lock; a client that commits back to back leaves the lock free only for moments, and a
// longer pause would mostly miss them.
constexpr int pauseMs = 1;

// The statements kept for selections to come: those of a conversation's checks and rows.
constexpr std::size_t keptLimit = 16;

} // namespace

void Connection::Closer::operator()(sqlite3* handle) const noexcept {
    sqlite3_close_v2(handle);
}

Connection::~Connection() {
    close();
}

// The engine's busy handler: asked again and again for the same lock, attempts counting from 0.
int Connection::waitForLock(void* opened, int attempts) noexcept {
    auto& connection = *static_cast<Connection*>(opened);
    const auto now = std::chrono::steady_clock::now();
    if (attempts == 0)
        connection.waitBegan_ = now;
    if (connection.stopped_.load() || now - connection.waitBegan_ >= connection.lockWait_)
        return 0;
    sqlite3_sleep(pauseMs);
    return 1;
}

void Connection::open(const std::string& path, std::chrono::milliseconds lockWait) {
    close();
    lockWait_ = lockWait;
    // The engine would wait forever for a writer to open a FIFO, and takes a folder for a file
    // it fails to read only later: anything but a regular file (or a link to one) fails here,
    // as a file the engine cannot open. A missing file is left to the engine.
    std::error_code unknown;
    const auto status = std::filesystem::status(path, unknown);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw DatabaseError(sqlite3_errstr(SQLITE_CANTOPEN), SQLITE_CANTOPEN);
    // An engine built to take URI file names (Debian's is) reads a name that begins with
    // "file:" as an address with options; "./" in front keeps such a relative path a file name.
    const std::string file = platform::engineFileName(path);
    const std::string name = file.starts_with("file:") ? "./" + file : file;
    sqlite3* raw = nullptr;
    const int opened =
        sqlite3_open_v2(name.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, Closer> candidate(raw);
    if (!raw)
        throw DatabaseError(sqlite3_errstr(opened), opened);
    if (opened != SQLITE_OK)
        raiseEngineError(raw);
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_handler(raw, &Connection::waitForLock, this);
    // The store's pages are read from the system's file cache through a mapping instead of
    // being copied into the engine's own cache one read at a time; the engine caps the size at
    // what it was built for and reads the rest as before. Mapped read-only: nothing can write.
    // A store cut short by another program while it is read is then met as a malformed page.
    platform::guardMappedReads();
    Statement(raw, "PRAGMA mmap_size = " + std::to_string(mappedBytes)).step();

    // The engine reads the schema lazily; doing it now makes a file of another kind or a store
    // locked against readers fail the open instead of the first selection. The statement ends
    // before we return: no lock is kept.
    Statement(raw, "SELECT count(*) FROM sqlite_master").step();
    handle_ = std::move(candidate);
}

void Connection::execute(const std::string& sql) {
    sqlite3* db = handle();
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseEngineError(db);
}

void Connection::executeForEach(const std::string& sql, const std::vector<std::int64_t>& values) {
    Statement statement(handle(), sql);
    // Inside a transaction already (a snapshot's), the statements are part of it.
    std::optional<Transaction> transaction;
    if (sqlite3_get_autocommit(handle()))
        transaction.emplace(handle());
    for (const std::int64_t value : values) {
        statement.bindInteger(1, value);
        statement.step();
        statement.reset();
    }
    if (transaction)
        transaction->commit();
}

void Connection::interrupt() noexcept {
    // The engine's own wait for a lock does not look at its interruption: the busy handler
    // looks at ours.
    stopped_.store(true);
    if (sqlite3* db = handle_.get())
        sqlite3_interrupt(db);
}

std::int64_t Connection::likePatternLimit() const {
    return sqlite3_limit(handle(), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1);
}

void Connection::close() noexcept {
    for (Selection* selection : selections_)
        selection->release();
    selections_.clear();
    kept_.clear();
    handle_.reset();
}

Statement Connection::statementFor(const std::string& sql) {
    for (auto kept = kept_.rbegin(); kept != kept_.rend(); ++kept) {
        if (kept->first != sql)
            continue;
        Statement statement = std::move(kept->second);
        kept_.erase(std::next(kept).base());
        return statement;
    }
    return Statement(handle(), sql);
}

void Connection::keep(std::string sql, Statement statement) noexcept {
    if (!handle_ || !statement)
        return;
    // Reset and unbound, it holds no lock and points to no value of the selection gone.
    statement.reset();
    statement.clearBindings();
    try {
        if (kept_.size() == keptLimit)
            kept_.erase(kept_.begin());
        kept_.emplace_back(std::move(sql), std::move(statement));
    } catch (...) {
        // Not kept: the next selection prepares its own.
    }
}

sqlite3* Connection::handle() const {
    if (!handle_)
        throw DatabaseError("Connection is not open");
    return handle_.get();
}

void Connection::attach(Selection* selection) {
    selections_.push_back(selection);
}

void Connection::detach(Selection* selection) noexcept {
    selections_.erase(std::remove(selections_.begin(), selections_.end(), selection),
                      selections_.end());
}

} // namespace palvo
