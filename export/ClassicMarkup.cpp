#include "export/ClassicMarkup.h"

#include "export/AttachmentLinks.h"
#include "export/ExportObserver.h"
#include "export/HtmlEscape.h"
#include "export/TimeStamp.h"
#include "platform/DownloadedFolder.h"

#include <optional>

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

ClassicMarkup::ClassicMarkup(std::string dbPath, const Clock& clock, ExportObserver* observer)
    : dbPath_(std::move(dbPath)), clock_(clock), observer_(observer) {
}

void ClassicMarkup::openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds) {
    const std::tm time = utcTimeOf(milliseconds);
    std::string& line = lines.add(openingTag(direction));
    clock_.appendDateAndTime(line, time);
    line += "<br>";
}

void ClassicMarkup::textEntry(PageLines& lines, std::string_view payload) {
    std::string& line = lines.add("<p>");
    appendHtmlEscaped(line, payload);
    line += "</p>";
}

void ClassicMarkup::downloadedEntry(PageLines& lines, std::string_view serverId,
                                    std::string_view fileName) {
    std::optional<std::string> link;
    if (observer_)
        link = observer_->attachmentLink(serverId, fileName);
    std::string& line = lines.add("<li><a href=\"");
    if (link) {
        appendHtmlEscaped(line, *link);
    } else {
        line += "file:";
        appendHtmlEscaped(line, linkTarget(platform::attachmentPath(dbPath_, serverId, fileName)));
    }
    line += "\">";
    appendHtmlEscaped(line, fileName);
    line += "</a></li>";
}

void ClassicMarkup::onServerEntry(PageLines& lines, std::string_view fileName) {
    std::string& line = lines.add("<li>");
    appendHtmlEscaped(line, fileName);
    line += " (P&aring; server)</li>";
}

void ClassicMarkup::closeBlock(PageLines& lines, std::int32_t direction) {
    lines.add("</div>") += closingSuffix(direction);
}

} // namespace palvo
