#include "form/ErrorText.h"

#include <exception>

namespace palvo {

std::string errorReportText(const std::string& message) {
    // In UTF-8 the last byte of a character beyond ASCII is above the full stop, as its code is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string currentErrorMessage() {
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "Unknown error";
    }
}

} // namespace palvo
