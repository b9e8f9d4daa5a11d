#include "export/PageIndex.h"

#include "export/AttachmentLinks.h"
#include "export/BlockEntry.h"
#include "export/HtmlEscape.h"
#include "export/PageFile.h"
#include "export/PageFrame.h"
#include "export/TimeStamp.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

namespace palvo {

namespace {

void appendCount(std::string& line, std::int32_t count, const char* one, const char* many) {
    line += std::to_string(count);
    line += ' ';
    line += count == 1 ? one : many;
}

} // namespace

void PageIndex::entryWritten(const BlockEntry& entry) {
    ++(entry.kind == BlockEntry::Kind::attachment ? current_.attachments : current_.messages);
    // An entry that continues a block had its time stamp never read by the page; one that is
    // no number leaves the times as the entries before it set them.
    try {
        const std::int64_t time = parseTimeStamp(entry.timeStamp);
        if (!current_.first)
            current_.first = time;
        current_.last = time;
    } catch (const Error&) {
    }
}

void PageIndex::pageWritten(const std::string& contactTitle, const std::string& fileName) {
    current_.title = contactTitle;
    current_.fileName = fileName;
    pages_.push_back(std::move(current_));
    current_ = Page{};
}

void PageIndex::write(const std::string& exportFolder, const Clock& clock) const {
    PageLines lines;
    appendHeadWithLogo(lines);
    lines.add("<br><h1>&nbsp; Oversikt over samtalene</h1>");
    lines.add("</p><hr>");
    lines.add("<ul>");
    for (const Page& page : pages_) {
        std::string& line = lines.add("<li><a href=\"");
        appendHtmlEscaped(line, handoverLinkTarget(page.fileName));
        line += "\">";
        appendHtmlEscaped(line, page.title);
        line += "</a>: ";
        appendCount(line, page.messages, "melding", "meldinger");
        line += ", ";
        appendCount(line, page.attachments, "vedlegg", "vedlegg");
        // A page without dated entries has no times to show.
        if (page.first) {
            line += ", ";
            clock.appendDateAndTime(line, utcTimeOf(*page.first));
            line += " &ndash; ";
            clock.appendDateAndTime(line, utcTimeOf(*page.last));
        }
        line += "</li>";
    }
    lines.add("</ul>");
    appendFooter(lines, clock);
    writePageFile(exportFolder + platform::pathSeparator + "index.htm", lines);
}

} // namespace palvo
