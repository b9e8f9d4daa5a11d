// The store access's one error class: the engine's errors and those of connections and
// selections. Its message is the engine's own words.
#pragma once

#include "platform/Error.h"

#include <string>

namespace palvo {

class DatabaseError : public Error {
public:
    // code: the engine's primary result code, where it gave one.
    explicit DatabaseError(const std::string& message, int code = 0)
        : Error(message), code_(code) {}

    int code() const noexcept { return code_; }

private:
    int code_;
};

} // namespace palvo
