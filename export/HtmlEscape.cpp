#include "export/HtmlEscape.h"

namespace palvo {

std::string htmlEscaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size() + text.size() / 8);
    // Most text has nothing to escape: the runs between special characters are copied whole.
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char* reference = nullptr;
        switch (text[at]) {
        case '&':
            reference = "&amp;";
            break;
        case '<':
            reference = "&lt;";
            break;
        case '>':
            reference = "&gt;";
            break;
        case '"':
            reference = "&quot;";
            break;
        default:
            continue;
        }
        escaped.append(text.substr(run, at - run));
        escaped += reference;
        run = at + 1;
    }
    escaped.append(text.substr(run));
    return escaped;
}

} // namespace palvo
