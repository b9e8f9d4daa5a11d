/*
 * Runs BEGIN, COMMIT and ROLLBACK on the handle. The flag is set only after COMMIT succeeded, so a
 * failed commit is still rolled back by the destructor, which ignores errors.
 */
#include "store/Transaction.h"

#include "store/EngineError.h"

#include <sqlite3.h>

namespace palvo {

Transaction::Transaction(sqlite3* db) : db_(db) {
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseEngineError(db_);
}

Transaction::~Transaction() {
    if (!committed_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        raiseEngineError(db_);
    committed_ = true;
}

} // namespace palvo
