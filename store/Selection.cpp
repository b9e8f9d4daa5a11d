#include "store/Selection.h"

#include "platform/AsciiCase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"

#include <sqlite3.h>

namespace palvo {

namespace {

const char* const closedDataset = "Cannot perform this operation on a closed dataset";

// Compares a name with one already folded.
bool equalsFolded(std::string_view name, std::string_view folded) {
    if (name.size() != folded.size())
        return false;
    for (std::size_t i = 0; i < name.size(); ++i)
        if (foldedAscii(name[i]) != folded[i])
            return false;
    return true;
}

} // namespace

Selection::Selection(Connection& connection, std::string sql, std::vector<std::string> parameters)
    : connection_(&connection), sql_(std::move(sql)), parameters_(std::move(parameters)) {
    statement_ = prepare(sql_);
    const int count = sqlite3_column_count(statement_.get());
    for (int i = 0; i < count; ++i)
        columns_.push_back(foldedAscii(std::string_view(sqlite3_column_name(statement_.get(), i))));
    eof_ = false;
    step();
    // Registered only once fully constructed: a throwing constructor runs no destructor.
    connection_->attach(this);
}

Selection::~Selection() {
    close();
}

Statement Selection::prepare(const std::string& sql) const {
    Statement statement(connection_->handle(), sql);
    int index = 1;
    for (const std::string& value : parameters_)
        statement.bindText(index++, value);
    return statement;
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
    if (!eof_)
        step();
}

sqlite3_stmt* Selection::openStatement() const {
    if (!statement_)
        throw DatabaseError(closedDataset);
    return statement_.get();
}

int Selection::columnIndex(std::string_view column) const {
    // A handful of columns: a scan is quicker than hashing, and it allocates nothing.
    for (std::size_t i = 0; i < columns_.size(); ++i)
        if (equalsFolded(column, columns_[i]))
            return static_cast<int>(i);
    throw DatabaseError("Field '" + std::string(column) + "' not found");
}

std::string_view Selection::asTextView(std::string_view column) const {
    sqlite3_stmt* statement = openStatement();
    const int index = columnIndex(column);
    if (eof_)
        return {};
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
    if (!text)
        return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index))};
}

std::int32_t Selection::asInteger(std::string_view column) const {
    sqlite3_stmt* statement = openStatement();
    const int index = columnIndex(column);
    if (eof_)
        return 0;
    const auto value = static_cast<std::uint64_t>(sqlite3_column_int64(statement, index));
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

std::int64_t Selection::rowCount() const {
    openStatement();
    Statement counter = prepare("SELECT count(*) FROM (" + sql_ + ")");
    counter.step();
    return sqlite3_column_int64(counter.get(), 0);
}

void Selection::release() noexcept {
    statement_.finalize();
    connection_ = nullptr;
    eof_ = true;
}

void Selection::close() noexcept {
    if (connection_)
        connection_->detach(this);
    release();
}

} // namespace palvo
