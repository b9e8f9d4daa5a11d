/*
 * Builds the lines that surround a page's content. appendArchiveHead() opens the document and its
 * body, and appendArchiveFooter() closes both, so a page needs the two as a pair, with the header,
 * any navigation and the content between them. Titles, headings and the footer's texts are escaped
 * here, while captions, link labels and root prefixes go in as they are and must already be fit
 * for HTML.
 */
#include "archive/ArchiveFrame.h"

#include "export/HtmlEscape.h"

namespace palvo {

namespace {

void appendEscaped(std::string& line, std::string_view text) {
    appendHtmlEscaped(line, text);
}

void appendNavigationLink(PageLines& lines, std::string_view label, std::int32_t part, bool enabled,
                          std::string_view rel) {
    // A link without a target becomes plain text, so the navigation keeps its shape on the first
    // and last part.
    if (!enabled) {
        std::string& line = lines.add("<span class=\"inaktiv\">");
        line += label;
        line += "</span>";
        return;
    }
    std::string& line = lines.add("<a href=\"");
    line += partFileName(part);
    line += "\" rel=\"";
    line += rel;
    line += "\">";
    line += label;
    line += "</a>";
}

} // namespace

void appendArchiveHead(PageLines& lines, std::string_view title, std::string_view rootPrefix) {
    lines.add("<!DOCTYPE html>");
    lines.add("<html lang=\"nb\">");
    lines.add("<head>");
    // Stands before the title, so that the title's letters are already read as UTF-8.
    lines.add("<meta charset=\"utf-8\">");
    lines.add("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    std::string& titleLine = lines.add("<title>");
    appendEscaped(titleLine, title);
    titleLine += "</title>";
    std::string& style = lines.add("<link rel=\"stylesheet\" href=\"");
    style += rootPrefix;
    style += "stil.css\">";
    std::string& script = lines.add("<script src=\"");
    script += rootPrefix;
    script += "arkiv.js\" defer></script>";
    lines.add("</head>");
    lines.add("<body>");
}

void appendArchiveHeader(PageLines& lines, std::string_view heading, std::string_view caption,
                         std::string_view rootPrefix) {
    lines.add("<header>");
    std::string& logo = lines.add("<a href=\"");
    logo += rootPrefix;
    logo += "index.htm\"><img class=\"logo\" src=\"";
    logo += rootPrefix;
    logo += "logo.png\" alt=\"Palvo logo\" width=\"229\" height=\"80\"></a>";
    std::string& line = lines.add("<h1>");
    if (!caption.empty()) {
        line += "<span class=\"liten\">";
        line += caption;
        line += "</span>";
    }
    appendEscaped(line, heading);
    line += "</h1>";
}

// Only exactly 1 takes the singular: 0 gives the plural, as in "0 meldinger".
std::string countText(std::int64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The days are compared as text, in the clock's zone, so two times on one day give one date. The
// result holds an HTML entity and must not be escaped again. The times are not sorted: the earlier
// must come first.
std::string dateRangeText(const ArchiveClock& clock, std::int64_t first, std::int64_t last) {
    std::string text = clock.dateOf(first);
    const std::string lastDay = clock.dateOf(last);
    if (lastDay != text) {
        text += " &ndash; ";
        text += lastDay;
    }
    return text;
}

std::string partFileName(std::int32_t part) {
    return "del-" + std::to_string(part) + ".htm";
}

void appendPartNavigation(PageLines& lines, std::int32_t part, bool hasNext,
                          std::string_view rootPrefix, bool withSearch) {
    lines.add("<nav class=\"deler\" aria-label=\"Deler av samtalen\">");
    std::string& overview = lines.add("<a href=\"");
    overview += rootPrefix;
    overview += "index.htm\">Oversikt</a>";
    if (withSearch) {
        std::string& search = lines.add("<a href=\"");
        search += rootPrefix;
        search += "sok.htm\">S&oslash;k</a>";
    }
    lines.add("<a href=\"" + std::string(partListFileName) + "\">Alle deler</a>");
    // A conversation of one part gets no previous and next links. Part 1 of several has "Forrige"
    // inactive, so the number 0 never becomes a file name; part 3 with none after it links back to
    // del-2.htm and has "Neste" inactive.
    if (part > 1 || hasNext) {
        appendNavigationLink(lines, "&lsaquo; Forrige", part - 1, part > 1, "prev");
        lines.add("<span>Del " + std::to_string(part) + "</span>");
        appendNavigationLink(lines, "Neste &rsaquo;", part + 1, hasNext, "next");
    }
    lines.add("</nav>");
}

void appendArchiveFooter(PageLines& lines, std::string_view madeAt, std::string_view program,
                         std::string_view rootPrefix) {
    std::string& line = lines.add("<footer>Laget ");
    appendEscaped(line, madeAt);
    line += " av ";
    appendEscaped(line, program);
    line += " &middot; <a href=\"";
    line += rootPrefix;
    line += "om-arkivet.htm\">Om arkivet</a></footer>";
    lines.add("</body>");
    lines.add("</html>");
}

} // namespace palvo
