/*
 * Runs one SQL statement and walks its rows. The constructor gets the statement from the
 * connection, binds the parameters, notes the column names and makes the first step. next() steps
 * on; at the end the statement is reset but still held, so that reads give null, zero or an empty
 * text. After close(), which passes the statement back to the connection, reads raise
 * DatabaseError instead.
 */
#include "store/Selection.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <sqlite3.h>

namespace palvo {

namespace {

const char* const closedDataset = "Cannot perform this operation on a closed dataset";

} // namespace

Selection::Selection(Connection& connection, std::string sql, std::vector<std::string> parameters)
    : connection_(&connection), sql_(std::move(sql)), parameters_(std::move(parameters)) {
    statement_ = connection_->statementFor(sql_);
    bind(statement_);
    const int count = sqlite3_column_count(statement_.get());
    for (int i = 0; i < count; ++i)
        columns_.add(sqlite3_column_name(statement_.get(), i));
    eof_ = false;
    step();
    // Registered only once fully constructed: a throwing constructor runs no destructor.
    connection_->attach(this);
}

Selection::~Selection() {
    close();
}

// The engine numbers parameters from 1 and gets no copy of the texts, so parameters_ must stay
// unchanged while a statement bound here is in use.
void Selection::bind(Statement& statement) const {
    int index = 1;
    for (const std::string& value : parameters_)
        statement.bindText(index++, value);
}

void Selection::step() {
    if (!statement_.step()) {
        eof_ = true;
        // Ending the statement now releases its read lock while the selection stays usable.
        statement_.reset();
    }
}

void Selection::next() {
    openStatement();
    // A step after the end would run the reset statement again from its first row.
    if (!eof_)
        step();
}

sqlite3_stmt* Selection::openStatement() const {
    if (!statement_)
        throw DatabaseError(closedDataset);
    return statement_.get();
}

std::string_view Selection::asTextView(std::string_view column) const {
    openStatement();
    return textAt(columns_.indexOf(column));
}

int Selection::indexOf(std::string_view column) const {
    openStatement();
    return columns_.indexOf(column);
}

ValueKind Selection::kindAt(int index) const {
    sqlite3_stmt* statement = openStatement();
    if (eof_)
        return ValueKind::null;
    return static_cast<ValueKind>(sqlite3_column_type(statement, index));
}

std::int64_t Selection::integerAt(int index) const {
    sqlite3_stmt* statement = openStatement();
    if (eof_)
        return 0;
    return sqlite3_column_int64(statement, index);
}

std::string_view Selection::textAt(int index) const {
    sqlite3_stmt* statement = openStatement();
    if (eof_)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    // NULL reads as an empty text; kindAt() tells the two apart.
    if (!text)
        return {};
    // The length is asked for after the text, since reading the text may convert the value and
    // change its size.
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))};
}

std::int32_t Selection::asInteger(std::string_view column) const {
    sqlite3_stmt* statement = openStatement();
    const int index = columns_.indexOf(column);
    if (eof_)
        return 0;
    // Keeps the low 32 bits: 4294967297 reads as 1.
    const auto value = static_cast<std::uint64_t>(sqlite3_column_int64(statement, index));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int64_t Selection::rowCount() const {
    openStatement();
    // Counts with a statement of its own, so the current row stays where it is.
    Statement counter(connection_->handle(), "SELECT count(*) FROM (" + sql_ + ")");
    bind(counter);
    counter.step();
    return sqlite3_column_int64(counter.get(), 0);
}

// Forgets the connection, so that a later close() or the destructor no longer calls it.
void Selection::release() noexcept {
    statement_.finalize();
    connection_ = nullptr;
    eof_ = true;
}

void Selection::close() noexcept {
    if (connection_) {
        connection_->detach(this);
        connection_->keep(std::move(sql_), std::move(statement_));
    }
    release();
}

} // namespace palvo
