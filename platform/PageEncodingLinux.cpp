// Without a legacy code page, pages are UTF-8 with the byte order mark, as they are on Windows
// when its code page is 65001, whose conversion also writes U+FFFD for malformed bytes.
#include "platform/PageEncoding.h"
#include "platform/WellFormedUtf8.h"

namespace palvo::platform {

std::string_view pagePreamble() {
    return "\xEF\xBB\xBF";
}

void appendInPageEncoding(std::string& bytes, std::string_view text) {
    appendWellFormedUtf8(bytes, text);
}

bool pageEncodingCarries(std::string_view) {
    return true;
}

} // namespace palvo::platform
