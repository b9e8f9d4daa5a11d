// Raising the engine's last error on a connection as the store access's error class; for the
// store's own implementation files, which alone include <sqlite3.h>.
#pragma once

struct sqlite3;

namespace palvo {

[[noreturn]] void raiseEngineError(sqlite3* db);

} // namespace palvo
