#include "export/MessageBlocks.h"

#include "export/ExportRun.h"
#include "export/HtmlEscape.h"
#include "export/MessageIndex.h"
#include "export/TimeStamp.h"
#include "platform/FileSystem.h"
#include "store/MessageStore.h"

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

// A name that cannot leave the Downloaded folder it is joined to. A NUL would end the path
// the operating system sees early.
bool isSinglePathComponent(const std::string& name) {
    return name.find_first_of(std::string_view("/\\\0", 3)) == std::string::npos && name != "." &&
           name != "..";
}

// A browser reads "%" as an escape, "#" as a fragment and "?" as a query in a file: address.
std::string linkTarget(const std::string& path) {
    std::string target;
    target.reserve(path.size());
    for (char c : path) {
        switch (c) {
        case '%':
            target += "%25";
            break;
        case '#':
            target += "%23";
            break;
        case '?':
            target += "%3F";
            break;
        default:
            target += c;
        }
    }
    return target;
}

void appendAttachmentEntry(BlockState& state, const Selection& row, PageLines& pageLines) {
    const std::string serverId = row.asText("ServerId");
    const std::string fileName = row.asText("Filename");
    const char separator = platform::pathSeparator;
    const std::string path =
        state.dbPath + separator + "Downloaded" + separator + serverId + separator + fileName;
    if (isSinglePathComponent(serverId) && isSinglePathComponent(fileName) &&
        platform::fileExists(path)) {
        std::string& line = pageLines.add("<li><a href=\"file:");
        appendHtmlEscaped(line, linkTarget(path));
        line += "\">";
        appendHtmlEscaped(line, fileName);
        line += "</a></li>";
    } else {
        std::string& line = pageLines.add("<li>");
        appendHtmlEscaped(line, fileName);
        line += " (P&aring; server)</li>";
        ++state.counters.countFilesServer;
    }
}

void appendMessageRow(BlockState& state, const Selection& row, PageLines& pageLines) {
    const std::string group = row.asText("AttachmentGroup");
    const std::int32_t direction = row.asInteger("Direction");
    std::int32_t groupSize = 1;
    if (!group.empty()) {
        const std::string contactNumber = row.asText("ContactNumber");
        groupSize = static_cast<std::int32_t>(
            state.index ? state.index->groupSize(state.connection, group, contactNumber)
                        : GroupSelection(state.connection, group, contactNumber).rowCount());
    } else {
        state.groupPos = 1;
    }

    const std::string_view payload = row.asTextView("Payload");
    if (payload.empty())
        return;
    if (state.groupPos == 1) {
        const std::tm time = utcTimeOf(parseTimeStamp(row.asText("TimeStampUnixTime")));
        std::string& line = pageLines.add(openingTag(direction));
        state.clock.appendDateAndTime(line, time);
        line += "<br>";
    }
    if (!row.asTextView("FileName").empty()) {
        appendAttachmentEntry(state, row, pageLines);
        ++state.counters.countFiles;
    } else {
        std::string& line = pageLines.add("<p>");
        appendHtmlEscaped(line, payload);
        line += "</p>";
        ++state.counters.countMsg;
    }
    if (state.groupPos == groupSize) {
        pageLines.add("</div>") += closingSuffix(direction);
        state.groupPos = 1;
    } else {
        ++state.groupPos;
    }
}

} // namespace

void AddMessageBlocks(BlockState& state, const std::string& contactNumber, PageLines& pageLines) {
    const std::unique_ptr<Selection> messages =
        state.index ? state.index->messagesOf(state.connection, contactNumber)
                    : std::make_unique<MessageSelection>(state.connection, contactNumber);
    for (; messages && !messages->eof(); messages->next()) {
        appendMessageRow(state, *messages, pageLines);
        state.progress(ExportStep::messageRow);
    }
}

} // namespace palvo
