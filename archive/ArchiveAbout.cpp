/*
 * Builds the about page from top to bottom out of one ArchiveDescription, which it only reads.
 * Terms and fixed prose are ready HTML with entities such as &oslash;, while values from the
 * description and the runs pass through appendHtmlEscaped. ArchiveEdition calls aboutPage before
 * the first change to an existing archive, with updateBegun set, and again near the end of the run
 * without it, so the notice of an unfinished update goes when the second page replaces the first.
 */
#include "archive/ArchiveAbout.h"

#include "archive/ArchiveFrame.h"
#include "archive/ArchiveMarkup.h"
#include "export/HtmlEscape.h"

namespace palvo {

namespace {

// The term goes in unescaped, so it must be valid markup; only the text may hold characters such
// as < or &. Each call makes one line of its own, inside a dl the caller has opened.
void appendItem(PageLines& lines, const char* term, const std::string& text) {
    std::string& line = lines.add("<dt>");
    line += term;
    line += "</dt><dd>";
    appendHtmlEscaped(line, text);
    line += "</dd>";
}

// "12 345 byte" with the size in decimal units beside it, where it is known.
std::string storeSizeText(const std::optional<std::uint64_t>& size) {
    // An unknown size still gets its row in the list of runs, whereas the main list leaves the row
    // out.
    if (!size)
        return "ukjent";
    return std::to_string(*size) + " byte (" + sizeText(*size) + ")";
}

// Every run, newest first.
void appendRuns(PageLines& lines, const std::vector<RecordRun>& runs) {
    lines.add("<h2>Kj&oslash;ringer</h2>");
    lines.add("<ol class=\"kjoringer\" reversed>");
    // Runs are stored oldest first, so the loop goes backwards. The reversed attribute makes the
    // browser count down to match: of three runs the newest is numbered 3 and the oldest 1.
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        std::string& line = lines.add("<li><dl class=\"om\">");
        // Unlike appendItem, this appends to the run's own line, so a whole run stays on one line.
        // The terms are again ready markup.
        const auto item = [&line](const char* term, const std::string& text) {
            line += "<dt>";
            line += term;
            line += "</dt><dd>";
            appendHtmlEscaped(line, text);
            line += "</dd>";
        };
        item("Tid", run->at);
        // An interrupted run is known only from the mark it left, which gives its time, program
        // and selection. Store path, size, checksum and kept count are therefore not shown; the
        // added count is tallied by the run that completes it.
        if (run->interrupted) {
            line += "<dt>Avbrutt</dt><dd>Kj&oslash;ringen ble avbrutt f&oslash;r den var "
                    "ferdig; kj&oslash;ringen etter fullf&oslash;rte den.</dd>";
            item("Program", run->program);
            item("Utvalg", run->selection.text);
            item("Nye meldinger og vedlegg", std::to_string(run->added));
        } else {
            item("Program", run->program);
            item("Meldingslager", run->storePath);
            item("St&oslash;rrelse", storeSizeText(run->storeSize));
            item("SHA-256 av meldingslageret", run->storeSha256);
            item("Utvalg", run->selection.text);
            item("Nye meldinger og vedlegg", std::to_string(run->added));
            item("Beholdt, ikke lenger i meldingslageret", std::to_string(run->keptNotInStore));
        }
        line += "</dl></li>";
    }
    lines.add("</ol>");
}

} // namespace

PageLines aboutPage(const ArchiveDescription& description) {
    PageLines lines;
    appendArchiveHead(lines, "Palvo-arkiv: om arkivet", "");
    appendArchiveHeader(lines, "Om arkivet", "", "");
    // The search page is linked only when the archive has one; otherwise the link would lead
    // nowhere.
    lines.add(description.search ? "<nav class=\"sider\"><a href=\"index.htm\">Oversikt</a> "
                                   "<a href=\"sok.htm\">S&oslash;k</a></nav>"
                                 : "<nav class=\"sider\"><a href=\"index.htm\">Oversikt</a></nav>");
    lines.add("</header>");
    lines.add("<main>");
    // The start time goes through escaping, the sentence around it does not.
    if (description.updateBegun) {
        std::string& line = lines.add("<p class=\"borte\">En oppdatering av arkivet begynte ");
        appendHtmlEscaped(line, *description.updateBegun);
        line += " og er ikke fullf&oslash;rt. Kj&oslash;r eksporten til arkivet p&aring; nytt: "
                "den fullf&oslash;rer oppdateringen. Til da stemmer ikke alle sjekksummene.</p>";
    }
    lines.add("<p>Dette arkivet er en kopi av samtalene i Palvo KVX, laget for &aring; leses, "
              "s&oslash;kes i og gis videre. Meldingslageret ble bare lest, aldri endret. Hver "
              "kj&oslash;ring til arkivet legger til det som er nytt og beholder alt som ble "
              "arkivert f&oslash;r, ogs&aring; det meldingslageret ikke lenger har.</p>");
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
    // Messages exclude attachments: a conversation of 10 entries, 3 of them attachments, adds 7
    // here and 3 to the next row.
    appendItem(lines, "Meldinger", std::to_string(description.messages));
    appendItem(lines, "Vedlegg", std::to_string(description.attachments));
    appendItem(lines, "Ikke lenger i meldingslageret",
               std::to_string(description.kept) + " meldinger og vedlegg, " +
                   std::to_string(description.conversationsGone) + " samtaler");
    // Reads, for example, "12 (34567 byte), allerede oppdatert: 3", followed by ", ikke kopiert:
    // 1" only when a copy failed.
    std::string copies = std::to_string(description.filesCopied) + " (" +
                         std::to_string(description.bytesCopied) +
                         " byte), allerede oppdatert: " + std::to_string(description.upToDate);
    if (description.notCopied > 0)
        copies += ", ikke kopiert: " + std::to_string(description.notCopied);
    appendItem(lines, "Vedlegg kopiert", copies);
    appendItem(lines, "Meldinger per del", std::to_string(description.partSize));
    lines.add("</dl>");
    // The list is borrowed through a pointer and must outlive this call; null leaves the section
    // out.
    if (description.runs)
        appendRuns(lines, *description.runs);
    lines.add("<h2>Kontroll</h2>");
    // The command must run in the archive's folder because sha256sum looks up relative names from
    // the current directory.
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
