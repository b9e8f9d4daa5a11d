#include "archive/ArchiveAbout.h"

#include "archive/ArchiveFrame.h"
#include "archive/ArchiveMarkup.h"
#include "export/HtmlEscape.h"

namespace palvo {

namespace {

void appendItem(PageLines& lines, const char* term, const std::string& text) {
    std::string& line = lines.add("<dt>");
    line += term;
    line += "</dt><dd>";
    appendHtmlEscaped(line, text);
    line += "</dd>";
}

} // namespace

PageLines aboutPage(const ArchiveDescription& description) {
    PageLines lines;
    appendArchiveHead(lines, "Palvo-arkiv: om arkivet", "");
    appendArchiveHeader(lines, "Om arkivet", "", "");
    lines.add(description.search ? "<nav class=\"sider\"><a href=\"index.htm\">Oversikt</a> "
                                   "<a href=\"sok.htm\">S&oslash;k</a></nav>"
                                 : "<nav class=\"sider\"><a href=\"index.htm\">Oversikt</a></nav>");
    lines.add("</header>");
    lines.add("<main>");
    lines.add("<p>Dette arkivet er en kopi av samtalene i Palvo KVX, laget for &aring; leses, "
              "s&oslash;kes i og gis videre. Meldingslageret ble bare lest, aldri endret.</p>");
    lines.add("<dl class=\"om\">");
    appendItem(lines, "Laget", description.madeAt);
    appendItem(lines, "Program", description.program);
    appendItem(lines, "Meldingslager", description.storeFile);
    if (description.storeSize)
        appendItem(lines, "St&oslash;rrelse",
                   std::to_string(*description.storeSize) + " byte (" +
                       sizeText(*description.storeSize) + ")");
    appendItem(lines, "SHA-256 av meldingslageret", description.storeDigest);
    appendItem(lines, "Tider", description.zone);
    appendItem(lines, "Utvalg", description.selection);
    appendItem(lines, "Samtaler", std::to_string(description.conversations));
    appendItem(lines, "Meldinger", std::to_string(description.messages));
    appendItem(lines, "Vedlegg", std::to_string(description.attachments));
    std::string copies = std::to_string(description.filesCopied) + " (" +
                         std::to_string(description.bytesCopied) +
                         " byte), allerede oppdatert: " + std::to_string(description.upToDate);
    if (description.notCopied > 0)
        copies += ", ikke kopiert: " + std::to_string(description.notCopied);
    appendItem(lines, "Vedlegg kopiert", copies);
    appendItem(lines, "Meldinger per del", std::to_string(description.partSize));
    lines.add("</dl>");
    lines.add("<h2>Kontroll</h2>");
    lines.add("<p>Filen <a href=\"sjekksummer.sha256\">sjekksummer.sha256</a> har SHA-256 av "
              "hver fil i arkivet. Slik sjekker mottakeren at ingenting er endret, i mappen "
              "Palvo-arkiv:</p>");
    lines.add("<pre>sha256sum -c sjekksummer.sha256</pre>");
    lines.add("<p>P&aring; Windows (PowerShell) gir <code>Get-FileHash -Algorithm SHA256 "
              "FIL</code> summen av &eacute;n fil.</p>");
    lines.add("</main>");
    appendArchiveFooter(lines, description.madeAt, description.program, "");
    return lines;
}

} // namespace palvo
