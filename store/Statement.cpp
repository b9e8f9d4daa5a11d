/*
 * Wraps the engine's calls on one prepared statement and turns their failures into raised errors,
 * read from the handle the statement was prepared on. Values are bound first, then step() is
 * called until it returns false; reset() makes the statement ready to run again.
 */
#include "store/Statement.h"

#include "store/EngineError.h"

#include <sqlite3.h>

namespace palvo {

void Statement::Finalizer::operator()(sqlite3_stmt* statement) const noexcept {
    sqlite3_finalize(statement);
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) !=
        SQLITE_OK)
        raiseEngineError(db);
    // Empty SQL prepares without an error to a null statement, which then tests false.
    statement_.reset(raw);
}

void Statement::bindText(int index, std::string_view value) {
    if (sqlite3_bind_text(get(), index, value.data(), static_cast<int>(value.size()),
                          SQLITE_STATIC) != SQLITE_OK)
        raise();
}

void Statement::bindInteger(int index, std::int64_t value) {
    if (sqlite3_bind_int64(get(), index, value) != SQLITE_OK)
        raise();
}

void Statement::bindNull(int index) {
    if (sqlite3_bind_null(get(), index) != SQLITE_OK)
        raise();
}

void Statement::clearBindings() noexcept {
    sqlite3_clear_bindings(get());
}

bool Statement::step() {
    const int result = sqlite3_step(get());
    if (result == SQLITE_ROW)
        return true;
    if (result != SQLITE_DONE)
        raise();
    return false;
}

void Statement::reset() noexcept {
    // The result is ignored: it only repeats the error of the last step.
    sqlite3_reset(get());
}

void Statement::raise() const {
    raiseEngineError(db_);
}

} // namespace palvo
