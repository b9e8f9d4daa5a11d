/*
 * Builds the archive's overview page: a header with totals and time zone, a table with one row for
 * each conversation, and a script that filters the rows in the browser. overviewPage sorts
 * pointers to the conversations, sums their counts, then appends the markup in page order, opening
 * and closing elements across separate calls. The ids and classes written there are the ones the
 * script looks up, so the two must change together. Titles and the zone label pass through HTML
 * escaping.
 */
#include "export/ArchiveOverview.h"

#include "export/ArchiveFrame.h"
#include "export/AttachmentLinks.h"
#include "export/HtmlEscape.h"

#include <algorithm>

namespace palvo {

namespace {

// Narrows the rows to those whose title or number holds every word typed, letter case ignored.
constexpr const char* filterScript = R"(<script>
(function () {
  var box = document.getElementById('filter');
  var count = document.getElementById('antall');
  var rows = Array.prototype.slice.call(document.querySelectorAll('tr.samtale'));
  var texts = rows.map(function (row) {
    return row.querySelector('.tittel').textContent.toLowerCase();
  });
  function apply() {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w; });
    var shown = 0;
    rows.forEach(function (row, i) {
      var match = words.every(function (w) { return texts[i].indexOf(w) !== -1; });
      row.hidden = !match;
      if (match) shown += 1;
    });
    count.textContent = words.length ? shown + ' av ' + rows.length + ' samtaler' : '';
  }
  box.addEventListener('input', apply);
  apply();
})();
</script>)";

// The text goes in unescaped, so callers must pass what is already fit for markup; here that is
// counts, fixed words, dates and empty strings.
void appendCell(std::string& line, const char* classes, const std::string& text) {
    line += "<td class=\"";
    line += classes;
    line += "\">";
    line += text;
    line += "</td>";
}

} // namespace

// The path is relative, so the link resolves from a page that lies beside the samtaler folder.
std::string partLink(const std::string& folder, std::int32_t part) {
    return handoverLinkTarget("samtaler/" + folder + "/" + partFileName(part));
}

PageLines overviewPage(const std::vector<ArchivedConversation>& conversations,
                       const ArchiveClock& clock, const std::string& madeAt,
                       const std::string& program) {
    // Newest activity first; conversations without a dated block keep the run's order, last.
    std::vector<const ArchivedConversation*> order;
    order.reserve(conversations.size());
    for (const ArchivedConversation& conversation : conversations)
        order.push_back(&conversation);
    // A missing last time compares as older than any present one, and two missing ones as equal,
    // which the stable sort leaves in place: times 50, none, 90, none come out as 90, 50, none,
    // none.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        if (!a->last)
            return false;
        return !b->last || *a->last > *b->last;
    });

    std::int64_t entries = 0;
    std::int64_t attachments = 0;
    for (const ArchivedConversation& conversation : conversations) {
        entries += conversation.entries;
        attachments += conversation.attachments;
    }

    PageLines lines;
    appendArchiveHead(lines, "Palvo-arkiv: oversikt over samtalene", "");
    appendArchiveHeader(lines, "Oversikt over samtalene", "", "");
    // Entries include attachments, so 120 entries with 20 attachments read as 100 meldinger and 20
    // vedlegg.
    lines.add("<p class=\"omfang\">" + std::to_string(conversations.size()) + " samtaler, " +
              std::to_string(entries - attachments) + " meldinger, " + std::to_string(attachments) +
              " vedlegg</p>");
    std::string& zone = lines.add("<p class=\"sone\">Tider: ");
    appendHtmlEscaped(zone, clock.zoneLabel());
    zone += "</p>";
    lines.add("<nav class=\"sider\"><a href=\"om-arkivet.htm\">Om arkivet</a></nav>");
    lines.add("</header>");
    lines.add("<main>");
    lines.add("<input id=\"filter\" class=\"filter\" type=\"search\" autocomplete=\"off\" "
              "placeholder=\"Filtrer p&aring; navn eller nummer\" "
              "aria-label=\"Filtrer p&aring; navn eller nummer\">");
    // Stays empty until words are typed; the script then writes a count such as 3 av 40 samtaler.
    lines.add("<p id=\"antall\" class=\"omfang\" aria-live=\"polite\"></p>");
    lines.add("<table class=\"samtaler\">");
    lines.add("<thead><tr><th>Samtale</th><th class=\"tall\">Meldinger</th>"
              "<th class=\"tall\">Vedlegg</th><th>F&oslash;rste</th><th>Siste</th>"
              "<th>Deler</th></tr></thead>");
    lines.add("<tbody>");
    for (const ArchivedConversation* conversation : order) {
        std::string& line = lines.add("<tr class=\"samtale\"><td class=\"tittel\"><a href=\"");
        line += partLink(conversation->folder, 1);
        line += "\">";
        appendHtmlEscaped(line, conversation->title);
        line += "</a></td>";
        appendCell(line, "tall",
                   std::to_string(conversation->entries - conversation->attachments) +
                       " meldinger");
        appendCell(line, "tall", std::to_string(conversation->attachments) + " vedlegg");
        // Without a time the cell is empty but still written, so that the columns line up.
        appendCell(line, "dato", conversation->first ? clock.dateOf(*conversation->first) : "");
        appendCell(line, "dato", conversation->last ? clock.dateOf(*conversation->last) : "");
        line += "<td class=\"delene\">";
        // Parts count from 1 and the last is included: 3 parts give the links 1, 2 and 3.
        for (std::int32_t part = 1; part <= conversation->parts; ++part) {
            line += "<a href=\"";
            line += partLink(conversation->folder, part);
            line += "\">";
            line += std::to_string(part);
            line += "</a>";
        }
        line += "</td></tr>";
    }
    lines.add("</tbody>");
    lines.add("</table>");
    lines.add("</main>");
    // Placed after the table, since the script collects the rows as soon as the browser reaches
    // it.
    lines.add(filterScript);
    appendArchiveFooter(lines, madeAt, program, "");
    return lines;
}

} // namespace palvo
