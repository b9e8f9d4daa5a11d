// The general error class: everything that ends an action and reaches the error report,
// other than the store's own errors.
#pragma once

#include <stdexcept>

namespace palvo {

class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace palvo
