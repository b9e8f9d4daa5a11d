// Without a legacy code page, pages are UTF-8 with the byte order mark, as they are on Windows
// when its code page is 65001.
#include "platform/PageEncoding.h"

namespace palvo::platform {

std::string_view pagePreamble() {
    return "\xEF\xBB\xBF";
}

void appendInPageEncoding(std::string& bytes, std::string_view text) {
    bytes += text;
}

} // namespace palvo::platform
