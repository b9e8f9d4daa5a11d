/*
 * Builds the archive's front page as lines of HTML: totals, a filter box and a list with one row
 * per conversation. overviewPage sorts pointers to the caller's conversations, sums their counts
 * and writes the page from top to bottom, taking its links into the conversations from partLink.
 * The filter script runs in the browser on the finished rows, so the ids and classes in the markup
 * must match those it looks up.
 */
#include "archive/ArchiveOverview.h"

#include "archive/ArchiveFrame.h"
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
  var rows = Array.prototype.slice.call(document.querySelectorAll('li.samtale'));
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

// A long conversation's parts: all of them while they are few, else the first and the last
// three (the parts link to each other); a list of hundreds of links per row would make the
// overview of thousands of conversations slow to open.
void appendPartLinks(std::string& line, const ArchivedConversation& conversation) {
    constexpr std::int32_t allUpTo = 12;
    constexpr std::int32_t ends = 3;
    line += " <span class=\"delene\">";
    line += std::to_string(conversation.parts);
    line += " deler:";
    for (std::int32_t part = 1; part <= conversation.parts; ++part) {
        // With 12 parts each one is linked. With 13, parts 1 to 3 are linked, then part 4 gives
        // the ellipsis and sets the counter to 10, which the loop's increment turns into 11, so
        // 11, 12 and 13 follow.
        if (conversation.parts > allUpTo && part == ends + 1) {
            line += " &hellip;";
            part = conversation.parts - ends;
            continue;
        }
        line += " <a href=\"";
        line += partLink(conversation.folder, part);
        line += "\">";
        line += std::to_string(part);
        line += "</a>";
    }
    line += "</span>";
}

} // namespace

// Parts count from 1. The callers here put the result into an href as it is, without
// appendHtmlEscaped.
std::string partLink(const std::string& folder, std::int32_t part) {
    return handoverLinkTarget("samtaler/" + folder + "/" + partFileName(part));
}

PageLines overviewPage(const std::vector<ArchivedConversation>& conversations,
                       const ArchiveClock& clock, const std::string& madeAt,
                       const std::string& program, bool withSearch) {
    // Newest activity first; conversations without a dated block keep the run's order, last.
    std::vector<const ArchivedConversation*> order;
    order.reserve(conversations.size());
    for (const ArchivedConversation& conversation : conversations)
        order.push_back(&conversation);
    // An undated conversation never sorts before another, so two undated ones count as equal, as a
    // strict weak ordering requires, and the stable sort leaves equals in their given order. Last
    // times 5, none, 9 come out as 9, 5, none.
    std::stable_sort(order.begin(), order.end(), [](const auto* a, const auto* b) {
        if (!a->last)
            return false;
        return !b->last || *a->last > *b->last;
    });

    std::int64_t entries = 0;
    std::int64_t attachments = 0;
    std::int64_t kept = 0;
    for (const ArchivedConversation& conversation : conversations) {
        entries += conversation.entries;
        attachments += conversation.attachments;
        kept += conversation.kept;
    }

    PageLines lines;
    appendArchiveHead(lines, "Palvo-arkiv: oversikt over samtalene", "");
    appendArchiveHeader(lines, "Oversikt over samtalene", "", "");
    // The entries include the attachments, so 10 entries with 3 attachments read as 7 messages and
    // 3 attachments. The kept count that may follow covers both kinds.
    std::string& extent = lines.add("<p class=\"omfang\">" + std::to_string(conversations.size()) +
                                    " samtaler, " + std::to_string(entries - attachments) +
                                    " meldinger, " + std::to_string(attachments) + " vedlegg");
    if (kept > 0)
        extent += ", " + std::to_string(kept) + " av dem ikke lenger i meldingslageret";
    extent += "</p>";
    std::string& zone = lines.add("<p class=\"sone\">Tider: ");
    appendHtmlEscaped(zone, clock.zoneLabel());
    zone += "</p>";
    lines.add(withSearch ? "<nav class=\"sider\"><a href=\"sok.htm\">S&oslash;k i meldingene</a> "
                           "<a href=\"om-arkivet.htm\">Om arkivet</a></nav>"
                         : "<nav class=\"sider\"><a href=\"om-arkivet.htm\">Om arkivet</a></nav>");
    // Closed only here, so that the totals, the time zone and the navigation stand inside the
    // page's header.
    lines.add("</header>");
    lines.add("<main>");
    lines.add("<input id=\"filter\" class=\"filter\" type=\"search\" autocomplete=\"off\" "
              "placeholder=\"Filtrer p&aring; navn eller nummer\" "
              "aria-label=\"Filtrer p&aring; navn eller nummer\">");
    lines.add("<p id=\"antall\" class=\"omfang\" aria-live=\"polite\"></p>");
    lines.add("<ol class=\"samtaler\">");
    for (const ArchivedConversation* conversation : order) {
        std::string& line = lines.add("<li class=\"samtale\"><a class=\"tittel\" href=\"");
        line += partLink(conversation->folder, 1);
        line += "\">";
        appendHtmlEscaped(line, conversation->title);
        line += "</a> <span class=\"detaljer\">";
        line +=
            countText(conversation->entries - conversation->attachments, "melding", "meldinger");
        line += ", ";
        line += countText(conversation->attachments, "vedlegg", "vedlegg");
        // Only first is tested before both are dereferenced, so a conversation that has a first
        // time must also have a last one.
        if (conversation->first) {
            line += ", ";
            line += dateRangeText(clock, *conversation->first, *conversation->last);
        }
        // When the whole conversation is gone from the store, the row says so once and leaves out
        // the number of kept entries.
        if (!conversation->inStore)
            line += ", ikke lenger i meldingslageret";
        else if (conversation->kept > 0)
            line += ", " + std::to_string(conversation->kept) + " ikke lenger i meldingslageret";
        line += "</span>";
        // The title already links to part 1, so a conversation with a single part needs no list of
        // parts.
        if (conversation->parts > 1)
            appendPartLinks(line, *conversation);
        line += "</li>";
    }
    lines.add("</ol>");
    lines.add("</main>");
    // The script runs as soon as the browser reaches it and collects the rows once, so it has to
    // come after the box, the counter and the whole list.
    lines.add(filterScript);
    appendArchiveFooter(lines, madeAt, program, "");
    return lines;
}

} // namespace palvo
