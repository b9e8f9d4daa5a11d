// The store access's one error class: the engine's errors and those of connections and
// selections. Its message is the engine's own words.
#pragma once

#include "platform/Error.h"

#include <string>

namespace palvo {

class DatabaseError : public Error {
public:
    explicit DatabaseError(const std::string& message) : Error(message) {}
};

} // namespace palvo
