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

void appendOnServer(std::string& line, std::string_view fileName) {
    appendHtmlEscaped(line, fileName);
    line += " (P&aring; server)</li>";
}

} // namespace

ClassicMarkup::ClassicMarkup(std::string dbPath, const Clock& clock, ExportObserver* observer)
    : dbPath_(std::move(dbPath)), blockTimes_(clock), observer_(observer) {
    downloadedHref_ = "file:";
    appendHtmlEscaped(downloadedHref_, linkTarget(platform::downloadedFolderOf(dbPath_)));
}

void ClassicMarkup::openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds) {
    const std::tm time = utcTimeOf(milliseconds);
    std::string& line = lines.add(openingTag(direction));
    blockTimes_.append(line, time);
    line += "<br>";
}

void ClassicMarkup::textEntry(PageLines& lines, std::string_view payload) {
    std::string& line = lines.add("<p>");
    appendHtmlEscaped(line, payload);
    line += "</p>";
}

void ClassicMarkup::downloadedEntry(PageLines& lines, std::string_view serverId,
                                    std::string_view fileName) {
    // The line first: adding it may hand the lines before it on, settling their links, and the
    // link asked for here belongs to the lines after that.
    std::string& line = lines.add("<li><a href=\"");
    std::optional<CopyLink> link;
    if (observer_)
        link = observer_->attachmentLink(serverId, fileName);
    if (link) {
        appendHtmlEscaped(line, link->href);
        linkLines_.push_back({lines.size() - 1, link->copy, std::string(fileName)});
    } else {
        // The folder's name ends in ASCII: the rest of the path is encoded on its own.
        line += downloadedHref_;
        names_.clear();
        platform::appendAttachmentNames(names_, serverId, fileName);
        namesTarget_.clear();
        appendLinkTarget(namesTarget_, names_);
        appendHtmlEscaped(line, namesTarget_);
    }
    line += "\">";
    appendHtmlEscaped(line, fileName);
    line += "</a></li>";
}

void ClassicMarkup::onServerEntry(PageLines& lines, std::string_view fileName) {
    appendOnServer(lines.add("<li>"), fileName);
}

void ClassicMarkup::settleLinks(PageLines& lines) {
    if (linkLines_.empty())
        return;
    observer_->linesBuilt();
    for (const LinkLine& link : linkLines_) {
        const CopyFailure* failure = observer_->copyFailure(link.copy);
        if (!failure)
            continue;
        std::string& line = lines[link.line];
        line.assign("<li>");
        if (failure->failure == platform::FileCopyResult::Failure::gone) {
            appendOnServer(line, link.fileName);
        } else {
            appendHtmlEscaped(line, link.fileName);
            line += " (Ikke kopiert: ";
            line += notCopiedReason(*failure);
            line += ")</li>";
        }
    }
    linkLines_.clear();
}

void ClassicMarkup::closeBlock(PageLines& lines, std::int32_t direction) {
    lines.add("</div>") += closingSuffix(direction);
}

} // namespace palvo
