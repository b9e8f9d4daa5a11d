// Opening the message store for a run, shared by the windows and palvo-export; each front end
// words a failure its own way.
#pragma once

#include "store/Connection.h"

#include <optional>
#include <string>

namespace palvo {

// Closes the connection and opens the store file on it afresh. When the store cannot be opened
// the connection stays closed and the engine's own words are returned; nothing otherwise.
std::optional<std::string> openStore(Connection& connection, const std::string& storeFile);

} // namespace palvo
