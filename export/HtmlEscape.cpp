#include "export/HtmlEscape.h"

namespace palvo {

void appendHtmlEscaped(std::string& line, std::string_view text) {
    line.reserve(line.size() + text.size() + text.size() / 8);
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
        line.append(text.substr(run, at - run));
        line += reference;
        run = at + 1;
    }
    line.append(text.substr(run));
}

} // namespace palvo
