/*
 * Turns each step of a message block into one line of HTML, which append() chooses by the kind of
 * step. Message texts and file names are escaped on the way in. A downloaded attachment links to
 * its copy if one is given, else into the Downloaded folder, and notCopied() can later replace
 * such a link line in place.
 */
#include "export/ClassicMarkup.h"

#include "export/AttachmentLinks.h"
#include "export/HtmlEscape.h"
#include "export/TimeStamp.h"
#include "platform/DownloadedFolder.h"

namespace palvo {

namespace {

// Directions 0 and 1 give the two floating boxes, any other value a plain one.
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

// Must follow the same directions as openingTag(): box "fr" is cleared on the right, "fl" on the
// left, and a plain box needs nothing after it.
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

// The clock is kept by reference in blockTimes_ and must outlive this object.
ClassicMarkup::ClassicMarkup(std::string dbPath, const Clock& clock)
    : dbPath_(std::move(dbPath)), blockTimes_(clock) {
    downloadedHref_ = "file:";
    // Reads the member dbPath_, since the parameter has been moved from. The result is already
    // HTML-escaped, so downloadedEntry() adds it as it is; escaping it again would spoil any
    // entity in it.
    appendHtmlEscaped(downloadedHref_, linkTarget(platform::downloadedFolderOf(dbPath_)));
}

void ClassicMarkup::append(PageLines& lines, const BlockEntry& entry, const CopyLink* copy) {
    switch (entry.kind) {
    case BlockEntry::Kind::open: {
        const std::tm time = utcTimeOf(entry.milliseconds);
        std::string& line = lines.add(openingTag(entry.direction));
        blockTimes_.append(line, time);
        line += "<br>";
        return;
    }
    case BlockEntry::Kind::text: {
        std::string& line = lines.add("<p>");
        appendHtmlEscaped(line, entry.text);
        line += "</p>";
        return;
    }
    case BlockEntry::Kind::attachment:
        if (entry.downloaded)
            downloadedEntry(lines, entry, copy);
        else
            appendOnServer(lines.add("<li>"), entry.text);
        return;
    case BlockEntry::Kind::close:
        lines.add("</div>") += closingSuffix(entry.direction);
        return;
    }
}

void ClassicMarkup::downloadedEntry(PageLines& lines, const BlockEntry& entry,
                                    const CopyLink* copy) {
    std::string& line = lines.add("<li><a href=\"");
    if (copy) {
        appendHtmlEscaped(line, copy->href);
    } else {
        // The folder's name ends in ASCII: the rest of the path is encoded on its own.
        line += downloadedHref_;
        // Clearing the two kept strings, instead of making new ones, lets their memory serve the
        // next entry.
        names_.clear();
        platform::appendAttachmentNames(names_, entry.serverId, entry.text);
        namesTarget_.clear();
        // Two encodings in a fixed order: first the names become a link target, then that target
        // is escaped for the attribute.
        appendLinkTarget(namesTarget_, names_);
        appendHtmlEscaped(line, namesTarget_);
    }
    line += "\">";
    appendHtmlEscaped(line, entry.text);
    line += "</a></li>";
}

void ClassicMarkup::notCopied(std::string& line, std::string_view fileName,
                              const CopyFailure& failure) {
    // Replaces the whole link line, so no half-open anchor is left. A full disk turns the line for
    // a.pdf into "<li>a.pdf (Ikke kopiert: disken er full)</li>".
    line.assign("<li>");
    if (failure.failure == platform::FileCopyResult::Failure::gone) {
        appendOnServer(line, fileName);
        return;
    }
    appendHtmlEscaped(line, fileName);
    line += " (Ikke kopiert: ";
    line += notCopiedReason(failure);
    line += ")</li>";
}

} // namespace palvo
