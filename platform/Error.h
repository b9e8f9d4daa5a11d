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

// "<action> file "<absolute path>". <the system's reason>", the reason without the full stop and
// line break it may end in: the form of every error about one file.
std::string fileErrorText(const std::string& action, const std::string& path, int code);

} // namespace palvo
