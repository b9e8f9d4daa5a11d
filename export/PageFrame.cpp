/*
 * Appends the lines that open and close an HTML page to a PageLines. A page takes its head first,
 * then the heading, its own content, and the footer last, which closes body and html. The
 * paragraph opened on the logo line is closed only by appendHeading, so a caller that stops at
 * appendHeadWithLogo has to close it itself.
 */
#include "export/PageFrame.h"

#include "export/HtmlEscape.h"
#include "resources/LogoBase64.h"

#include <array>

namespace palvo {

namespace {

// Fewer strings than 28 would leave null pointers at the end, which add cannot take as text.
constexpr std::array<const char*, 28> headBeforeLogo = {
    "<html>",
    "<head>",
    "<title>PalvoKVX eksport</title>",
    "<style type=\"text/css\">",
    "#fl {",
    "border-radius: 10px;",
    "padding: 5px;",
    "width: 50%;",
    "overflow: hidden;",
    "font-family:verdana;",
    "background-color: LemonChiffon;",
    "float: left;}",
    "#fr {",
    "border-radius: 10px;",
    "padding: 5px;",
    "width: 50%;",
    "overflow: hidden;",
    "font-family:verdana;",
    "background-color: MediumSlateBlue;",
    "float: right;}",
    "h1 { font-family:verdana; font-size:100%;}",
    "h2 { font-family:verdana; font-size:120%;}",
    "body { background-color:powderblue; }",
    "center { font-family:verdana; }",
    // A browser folds the line breaks of a message into blanks unless told to keep them. Only
    // the paragraphs inside message boxes: the head's own paragraph has a line break of markup.
    "div p { white-space: pre-line; }",
    "</style>",
    "</head>",
    "<body>",
};

// Joined on the first call and kept, so that later pages need not join the long image text again.
const std::string& logoLine() {
    static const std::string line = std::string("<p><img style=\"float: left;\" alt=\"Palvo logo\" "
                                                "src=\"data:image/png;base64,") +
                                    logoPngBase64 + "\">";
    return line;
}

} // namespace

void appendHeadWithLogo(PageLines& lines) {
    for (const char* line : headBeforeLogo)
        lines.add(line);
    lines.add(logoLine());
}

void appendPageHead(PageLines& lines) {
    appendHeadWithLogo(lines);
    lines.add("<br><h1>&nbsp; Din samtale med</h1>");
}

void appendHeading(PageLines& lines, const std::string& contactTitle) {
    // Finish the heading before the next add, which may move the stored lines or hand them on.
    std::string& heading = lines.add("<h2> &nbsp; ");
    appendHtmlEscaped(heading, contactTitle);
    heading += "</h2>";
    lines.add("</p><hr>");
}

void appendFooter(PageLines& lines, const Clock& clock) {
    lines.add("<hr>");
    std::string& time = lines.add("<center>");
    clock.appendDateAndTime(time, clock.localNow());
    time += "</center>";
    lines.add("</body>");
    lines.add("</html>");
}

} // namespace palvo
