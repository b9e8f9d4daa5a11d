#include "store/EngineError.h"

#include "store/DatabaseError.h"

#include <sqlite3.h>

namespace palvo {

void raiseEngineError(sqlite3* db) {
    throw DatabaseError(sqlite3_errmsg(db), sqlite3_errcode(db));
}

} // namespace palvo
