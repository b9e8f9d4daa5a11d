#include "frontend/ErrorText.h"

namespace palvo {

std::string errorReportText(const std::string& message) {
    // In UTF-8 the last byte of a character beyond ASCII is above the full stop, as its code is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

} // namespace palvo
