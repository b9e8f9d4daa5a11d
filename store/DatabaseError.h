// The store access's one error class: the engine's errors and those of connections and
// selections. Its message is the engine's own words.
#pragma once

#include "platform/Error.h"

#include <string>

namespace palvo {

class DatabaseError : public Error {
public:
    explicit DatabaseError(const std::string& message, int code = 0, int extendedCode = 0)
        : Error(message), code_(code), extendedCode_(extendedCode) {}

    int code() const noexcept { return code_; }
    int extendedCode() const noexcept { return extendedCode_; }

private:
    int code_;
    int extendedCode_;
};

} // namespace palvo
