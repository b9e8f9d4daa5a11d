/*
 * Builds a conversation's HTML pages from its recorded entries and feeds the same entries to the
 * search data. partStarts() cuts the page-ordered entries into one range for each part, and
 * partPage() renders such a range, while partListPage() needs only the counts and times held in
 * the conversation. Both pages share the wording helpers, so a part is described alike in its own
 * header and in the list. Entries must be in page order throughout, since parts and boxes are
 * recognised by a change between neighbours.
 */
#include "archive/ConversationPages.h"

#include "archive/ArchiveFrame.h"
#include "archive/ArchiveMarkup.h"
#include "export/HtmlEscape.h"

namespace palvo {

namespace {

// Leads from a conversation's page up two folders to the archive's root, where index.htm and
// sok.htm are linked.
constexpr const char* fromPart = "../../";

// "1 melding, 2 vedlegg", with the entries the store no longer has where there are any.
std::string countsText(const RecordPart& part) {
    // The entry count includes attachments, so 5 entries with 2 attachments read as 3 messages and
    // 2 attachments. The kept count below spans both kinds.
    std::string text = countText(part.entries - part.attachments, "melding", "meldinger");
    text += ", ";
    text += countText(part.attachments, "vedlegg", "vedlegg");
    if (part.kept > 0) {
        text += ", ";
        text += std::to_string(part.kept);
        text += " ikke lenger i meldingslageret";
    }
    return text;
}

std::string extentText(const RecordPart& part, const ArchiveClock& clock) {
    std::string text;
    // partsOf() sets the last time whenever it sets the first, so testing the first is enough. A
    // part with no dated box shows its counts alone.
    if (part.first) {
        text += dateRangeText(clock, *part.first, *part.last);
        text += ", ";
    }
    return text + countsText(part);
}

void appendGone(PageLines& lines, const RecordConversation& conversation) {
    if (!conversation.inStore)
        lines.add("<p class=\"borte\">Samtalen er ikke lenger i meldingslageret.</p>");
}

// The entry that opens the box beginning at `first`, which is not always the box's first
// entry; none for a box that continues one of the conversation before.
const RecordEntry* openerOf(const std::vector<RecordEntry>& entries, std::size_t first,
                            std::size_t end) {
    // Stops at the end of the range as well as of the box, so an opener that lies in another part
    // isn't found.
    for (std::size_t at = first; at < end && entries[at].block == entries[first].block; ++at)
        if (entries[at].opensBlock)
            return &entries[at];
    return nullptr;
}

} // namespace

// Sets each start to the index of the first entry that belongs to a later part. Entries in parts
// 1, 1 and 3 of 3 give 0, 2, 2, 3: part 2 gets the empty range [2, 2) and part 3 gets [2, 3).
std::vector<std::size_t> partStarts(const std::vector<RecordEntry>& entries, std::size_t parts) {
    std::vector<std::size_t> starts(parts + 1, entries.size());
    std::size_t part = 0;
    for (std::size_t at = 0; at <= entries.size(); ++at) {
        // The extra round past the last entry acts as an entry of part `parts + 1`, which closes
        // every range still open.
        const std::size_t of =
            at < entries.size() ? static_cast<std::size_t>(entries[at].part) : parts + 1;
        while (part < of && part <= parts)
            starts[part++] = at;
    }
    starts[0] = 0;
    return starts;
}

PageLines partPage(const RecordConversation& conversation, std::int32_t part,
                   const std::vector<RecordEntry>& entries, std::size_t first, std::size_t end,
                   const PageContext& context) {
    const RecordPart& content = conversation.parts[static_cast<std::size_t>(part - 1)];
    const bool hasNext = static_cast<std::size_t>(part) < conversation.parts.size();
    // A conversation with a single part shows no part number in its title or extent, and gets no
    // second navigation below its entries.
    const bool alone = part == 1 && !hasNext;
    PageLines lines;
    appendArchiveHead(lines,
                      alone ? conversation.title
                            : conversation.title + " \xE2\x80\x93 del " + std::to_string(part),
                      fromPart);
    appendArchiveHeader(lines, conversation.title, "Din samtale med", fromPart);
    // The line is completed through the returned reference before another line is added, here and
    // in the blocks below.
    std::string& extent = lines.add("<p class=\"omfang\">");
    if (!alone)
        extent += "Del " + std::to_string(part) + ", ";
    extent += extentText(content, context.clock);
    extent += "</p>";
    appendGone(lines, conversation);
    std::string& zone = lines.add("<p class=\"sone\">Tider: ");
    zone += context.clock.zoneLabel();
    zone += "</p>";
    appendPartNavigation(lines, part, hasNext, fromPart, context.search);
    lines.add("</header>");
    lines.add("<main>");

    ArchiveMarkup markup(context.clock, fromPart);
    markup.beginPage();
    for (std::size_t at = first; at < end; ++at) {
        // The first entry always counts as the start of a box, even where its box began in an
        // earlier part. The test also keeps the look at the entry before from reaching below index
        // 0.
        if (at == first || entries[at].block != entries[at - 1].block) {
            // A box without an opener in this range gets no heading of its own, so the one before
            // is closed instead, which keeps its entries from appearing under the wrong sender and
            // time.
            if (const RecordEntry* opener = openerOf(entries, at, end))
                markup.openBlock(lines, opener->direction, *opener->utcMs);
            else
                markup.closeBlock(lines);
        }
        markup.entry(lines, entries[at]);
    }
    markup.endPage(lines);

    lines.add("</main>");
    if (!alone)
        appendPartNavigation(lines, part, hasNext, fromPart, context.search);
    appendArchiveFooter(lines, context.madeAt, context.program, fromPart);
    return lines;
}

PageLines partListPage(const RecordConversation& conversation, const PageContext& context) {
    PageLines lines;
    appendArchiveHead(lines, conversation.title + " \xE2\x80\x93 deler", fromPart);
    appendArchiveHeader(lines, conversation.title, "Din samtale med", fromPart);
    // The totals are put in a RecordPart so that extentText() words the whole conversation as it
    // words each part.
    RecordPart whole;
    whole.entries = static_cast<std::int32_t>(conversation.entries());
    whole.attachments = static_cast<std::int32_t>(conversation.attachments());
    whole.kept = static_cast<std::int32_t>(conversation.kept());
    whole.first = conversation.first();
    whole.last = conversation.last();
    lines.add("<p class=\"omfang\">" +
              countText(static_cast<std::int64_t>(conversation.parts.size()), "del", "deler") +
              ", " + extentText(whole, context.clock) + "</p>");
    appendGone(lines, conversation);
    std::string& zone = lines.add("<p class=\"sone\">Tider: ");
    zone += context.clock.zoneLabel();
    zone += "</p>";
    std::string& navigation = lines.add("<nav class=\"sider\"><a href=\"");
    navigation += fromPart;
    navigation += "index.htm\">Oversikt</a>";
    if (context.search) {
        navigation += " <a href=\"";
        navigation += fromPart;
        navigation += "sok.htm\">S&oslash;k</a>";
    }
    navigation += "</nav>";
    lines.add("</header>");
    lines.add("<main>");
    lines.add("<ol class=\"delliste\">");
    for (std::size_t part = 1; part <= conversation.parts.size(); ++part) {
        std::string& line = lines.add("<li><a href=\"");
        line += partFileName(static_cast<std::int32_t>(part));
        line += "\">Del ";
        line += std::to_string(part);
        line += "</a> <span class=\"detaljer\">";
        line += extentText(conversation.parts[part - 1], context.clock);
        line += "</span></li>";
    }
    lines.add("</ol>");
    lines.add("</main>");
    appendArchiveFooter(lines, context.madeAt, context.program, fromPart);
    return lines;
}

// Entries are numbered implicitly: the search counts on by one by itself and is told a number only
// at a new part or a jump. For numbers 5, 6 and 9 in one part, beginPart() is called with 5 and
// again with 9.
void addToSearch(ArchiveSearchData& search, std::int32_t conversation,
                 const std::vector<RecordEntry>& entries, const ArchiveClock& clock) {
    search.beginConversation();
    // Parts count from 1, so 0 makes the first entry call beginPart() whatever its number.
    std::int32_t part = 0;
    std::int32_t next = 0; // the number the search takes next without being told
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const RecordEntry& entry = entries[at];
        const auto number = static_cast<std::int32_t>(numberOfId(entry.id));
        if (entry.part != part || number != next) {
            part = entry.part;
            search.beginPart(conversation, part, number);
        }
        next = number + 1;
        // The box's time is passed before the entry that opens it, in whole seconds, with the zone
        // offset that holds at that moment. Entries that open no box, or have no time, pass none.
        if (entry.opensBlock && entry.utcMs)
            search.blockTime(*entry.utcMs / 1000, clock.offsetOf(*entry.utcMs));
        if (entry.isAttachment)
            search.attachmentEntry(entry.attachment.fileName);
        else
            search.textEntry(entry.text);
    }
}

} // namespace palvo
