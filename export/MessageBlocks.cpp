#include "export/MessageBlocks.h"

#include "export/AttachmentLinks.h"
#include "export/ExportObserver.h"
#include "export/ExportStep.h"
#include "export/HtmlEscape.h"
#include "export/TimeStamp.h"
#include "platform/DownloadedFolder.h"
#include "store/ColumnReader.h"
#include "store/MessageRows.h"
#include "store/Selection.h"

namespace palvo {

namespace {

const char* openingTag(std::int32_t direction) {
    switch (direction) {
    case 0:
        return "<div id=\"fr\">";
    case 1:
        return "<div id=\"fl\">";
    default:
        return "<div>";
    }
}

const char* closingSuffix(std::int32_t direction) {
    switch (direction) {
    case 0:
        return "<p style=\"clear: right;\">&nbsp;</p>";
    case 1:
        return "<p style=\"clear: left;\">&nbsp;</p>";
    default:
        return "";
    }
}

} // namespace

MessageBlocks::MessageBlocks(std::string dbPath, const Clock& clock, ExportCounters& counters,
                             GroupSizeOf groupSize, AttachmentTest downloaded,
                             ExportObserver* observer)
    : dbPath_(std::move(dbPath)), clock_(clock), counters_(counters),
      groupSize_(std::move(groupSize)), downloaded_(std::move(downloaded)), observer_(observer) {
}

void MessageBlocks::appendAttachmentEntry(const ColumnReader& row, PageLines& pageLines) {
    const std::string_view serverId = row.asTextView("ServerId");
    const std::string_view fileName = row.asTextView("Filename");
    if (isSinglePathComponent(serverId) && isSinglePathComponent(fileName) &&
        downloaded_(serverId, fileName)) {
        std::optional<std::string> link;
        if (observer_)
            link = observer_->attachmentLink(serverId, fileName);
        std::string& line = pageLines.add("<li><a href=\"");
        if (link) {
            appendHtmlEscaped(line, *link);
        } else {
            line += "file:";
            appendHtmlEscaped(line,
                              linkTarget(platform::attachmentPath(dbPath_, serverId, fileName)));
        }
        line += "\">";
        appendHtmlEscaped(line, fileName);
        line += "</a></li>";
    } else {
        std::string& line = pageLines.add("<li>");
        appendHtmlEscaped(line, fileName);
        line += " (P&aring; server)</li>";
        ++counters_.countFilesServer;
    }
}

void MessageBlocks::appendRow(const ColumnReader& row, PageLines& pageLines) {
    const std::string_view group = row.asTextView("AttachmentGroup");
    const std::int32_t direction = row.asInteger("Direction");
    std::int32_t groupSize = 1;
    if (!group.empty())
        groupSize = static_cast<std::int32_t>(groupSize_(group, row.asTextView("ContactNumber")));
    else
        groupPos_ = 1;

    const std::string_view payload = row.asTextView("Payload");
    if (payload.empty())
        return;
    if (groupPos_ == 1) {
        const std::tm time = utcTimeOf(parseTimeStamp(row.asTextView("TimeStampUnixTime")));
        std::string& line = pageLines.add(openingTag(direction));
        clock_.appendDateAndTime(line, time);
        line += "<br>";
    }
    const bool attachment = !row.asTextView("FileName").empty();
    if (attachment) {
        appendAttachmentEntry(row, pageLines);
        ++counters_.countFiles;
    } else {
        std::string& line = pageLines.add("<p>");
        appendHtmlEscaped(line, payload);
        line += "</p>";
        ++counters_.countMsg;
    }
    if (observer_)
        observer_->entryWritten(row, attachment);
    if (groupPos_ == groupSize) {
        pageLines.add("</div>") += closingSuffix(direction);
        groupPos_ = 1;
    } else {
        ++groupPos_;
    }
}

void AddMessageBlocks(MessageBlocks& blocks, MessageRows& rows, const std::string& contactNumber,
                      const std::function<void(ExportStep)>& progress, PageLines& pageLines) {
    const std::unique_ptr<Selection> messages = rows.messagesOf(contactNumber);
    for (; messages && !messages->eof(); messages->next()) {
        blocks.appendRow(*messages, pageLines);
        progress(ExportStep::messageRow);
    }
}

} // namespace palvo
