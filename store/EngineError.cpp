#include "store/EngineError.h"

#include "platform/MappedReads.h"
#include "store/DatabaseError.h"

#include <sqlite3.h>

namespace palvo {

void raiseEngineError(sqlite3* db) {
    // The engine names what it found in the zeros that replace a page cut off the store; the
    // reason is what the reader needs to know.
    if (platform::mappedFileShrank())
        throw DatabaseError("the store file shrank while it was read", sqlite3_errcode(db));
    throw DatabaseError(sqlite3_errmsg(db), sqlite3_errcode(db));
}

} // namespace palvo
