// The general error class: everything that ends an action and reaches the error report,
// other than the store's own errors.
#pragma once

#include <stdexcept>
#include <string>

namespace palvo {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "<action> file "<absolute path>". <the system's reason>": the form of every error about one
// file.
std::string fileErrorText(const std::string& action, const std::string& path, int code);

// The system's text for an error code without the full stop and line break it may end in.
std::string reasonText(int code);

} // namespace palvo
