/*
 * Builds the search page as a fixed frame: a form, an empty result list and a hidden button for
 * more results. No conversation or hit is written here; the scripts loaded at the end bring the
 * data, and the element ids are what they can find the controls by.
 */
#include "archive/ArchiveSearchPage.h"

#include "archive/ArchiveFrame.h"
#include "export/HtmlEscape.h"

namespace palvo {

PageLines searchPage(const std::string& madeAt, const std::string& program,
                     const std::string& zoneLabel) {
    PageLines lines;
    // The title is given as UTF-8 bytes. The k ends the hex escape; a letter from a to f there
    // would be read as part of it.
    appendArchiveHead(lines, "Palvo-arkiv: s\xC3\xB8k i samtalene", "");
    appendArchiveHeader(lines, "S\xC3\xB8k i samtalene", "", "");
    std::string& zone = lines.add("<p class=\"sone\">Tider: ");
    appendHtmlEscaped(zone, zoneLabel);
    zone += "</p>";
    lines.add("<nav class=\"sider\"><a href=\"index.htm\">Oversikt</a> "
              "<a href=\"om-arkivet.htm\">Om arkivet</a></nav>");
    lines.add("</header>");
    lines.add("<main>");
    lines.add("<form id=\"sok\" class=\"sok\" role=\"search\">");
    lines.add("<input id=\"ord\" name=\"q\" class=\"filter\" type=\"search\" autocomplete=\"off\" "
              "placeholder=\"Ord, eller &quot;flere ord&quot; i anf&oslash;rselstegn\" "
              "aria-label=\"S&oslash;keord\">");
    lines.add("<div class=\"valg\">");
    lines.add("<label>Samtale <select id=\"samtale\"><option value=\"\">Alle samtaler</option>"
              "</select></label>");
    lines.add("<label>Fra <input id=\"fra\" type=\"date\"></label>");
    lines.add("<label>Til og med <input id=\"til\" type=\"date\"></label>");
    lines.add("</div>");
    lines.add("</form>");
    lines.add("<p id=\"status\" class=\"omfang\" aria-live=\"polite\">"
              "S&oslash;ket trenger JavaScript.</p>");
    lines.add("<ol id=\"treff\" class=\"treff\"></ol>");
    lines.add("<button id=\"flere\" type=\"button\" hidden>Vis flere</button>");
    lines.add("</main>");
    // The order matters: sok/samtaler.js consists of a call on palvoSok, which must exist by then.
    // Both come after the form and the list, so those elements are already in place.
    lines.add("<script src=\"sok.js\"></script>");
    lines.add("<script src=\"sok/samtaler.js\"></script>");
    appendArchiveFooter(lines, madeAt, program, "");
    return lines;
}

} // namespace palvo
