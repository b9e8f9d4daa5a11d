/*
 * Turns the entries of the archive's record into HTML lines, grouped in blocks that carry a side
 * and a time. openBlock() starts a block, entry() adds one line to it, and closeBlock() or
 * endPage() ends it. Whether a block is open is the state they share, and it decides if an end tag
 * is due and if an entry must first open a block of its own. An entry's line is begun by
 * beginEntry() and gets its end tag last, in entry(), so that the mark for an entry gone from the
 * store falls inside the element.
 */
#include "archive/ArchiveMarkup.h"

#include "export/AttachmentLinks.h"
#include "export/HtmlEscape.h"
#include "platform/AsciiCase.h"

#include <array>
#include <utility>

namespace palvo {

namespace {

// 0 is the right side and 1 the left; any other value is shown in the middle, so an unexpected
// direction still gives a valid block.
const char* sideOf(std::int32_t direction) {
    switch (direction) {
    case 0:
        return "<div class=\"blokk hoyre\">";
    case 1:
        return "<div class=\"blokk venstre\">";
    default:
        return "<div class=\"blokk midt\">";
    }
}

// Only what follows the last dot counts: "a.tar.gz" gives "gz". A name without a dot, or ending in
// one, gives an empty text, which matches no kind in attachmentKindOf().
std::string_view extensionOf(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : fileName.substr(dot + 1);
}

bool isOneOf(const std::string& extension, std::initializer_list<std::string_view> extensions) {
    for (const std::string_view candidate : extensions)
        if (extension == candidate)
            return true;
    return false;
}

// An entry's opening tag with its anchor.
void appendEntryTag(std::string& line, const char* tag, const char* classes, std::string_view id) {
    line += '<';
    line += tag;
    line += " class=\"";
    line += classes;
    line += "\" id=\"";
    line += id;
    line += "\">";
}

void appendOnServer(std::string& line, std::string_view fileName) {
    appendHtmlEscaped(line, fileName);
    line += " <span class=\"server\">(P&aring; server)</span>";
}

} // namespace

// The kind is judged by the name alone, without opening the file, and letter case does not matter:
// "BILDE.JPG" is a picture. downloadedEntry() and endTagOf() both ask here, so the same name leads
// both to the same element.
AttachmentKind attachmentKindOf(std::string_view fileName) {
    const std::string extension = foldedAscii(extensionOf(fileName));
    if (isOneOf(extension, {"jpg", "jpeg", "png", "gif", "webp", "bmp", "svg"}))
        return AttachmentKind::picture;
    if (isOneOf(extension, {"mp3", "m4a", "aac", "ogg", "oga", "opus", "wav"}))
        return AttachmentKind::audio;
    if (isOneOf(extension, {"mp4", "m4v", "webm", "mov"}))
        return AttachmentKind::video;
    return AttachmentKind::other;
}

std::string sizeText(std::uint64_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + " B";
    static constexpr std::array<const char*, 5> units = {"kB", "MB", "GB", "TB", "PB"};
    std::size_t unit = 0;
    std::uint64_t divisor = 1000;
    // Tenths of the unit, rounded half up; a value that rounds to 1000 takes the next unit.
    const auto tenths = [&bytes, &divisor] { return (bytes + divisor / 20) / (divisor / 10); };
    // 999949 bytes come to 9999 tenths and stay "999,9 kB"; 999950 come to 10000, so the divisor
    // grows and they become "1,0 MB". At PB the loop stops for want of a larger unit, and the
    // number may then pass 1000.
    while (tenths() >= 10000 && unit + 1 < units.size()) {
        divisor *= 1000;
        ++unit;
    }
    // The last digit is the tenth, set after a decimal comma: 1550 bytes give 16, shown as "1,6
    // kB".
    const std::uint64_t value = tenths();
    return std::to_string(value / 10) + "," + std::to_string(value % 10) + " " + units[unit];
}

ArchiveMarkup::ArchiveMarkup(const ArchiveClock& clock, std::string rootPrefix)
    : clock_(clock), rootPrefix_(std::move(rootPrefix)) {
}

// The flag is cleared along with the end tag, so that an entry on the next page opens a block
// there instead of relying on one in the page before. With no block open, nothing is added.
void ArchiveMarkup::endPage(PageLines& lines) {
    if (std::exchange(blockOpen_, false))
        lines.add("</div>");
}

// A block still open is ended first, so blocks never nest. The offset that the clock reports for
// the time it wrote is handed on to the caller.
std::int32_t ArchiveMarkup::openBlock(PageLines& lines, std::int32_t direction,
                                      std::int64_t milliseconds) {
    if (blockOpen_)
        lines.add("</div>");
    lines.add(sideOf(direction));
    std::string& line = lines.add("<p class=\"tid\">");
    const std::int32_t offset = clock_.appendTime(line, milliseconds);
    line += "</p>";
    blockOpen_ = true;
    return offset;
}

// Returns the entry's line with its element still open. The caller adds the content to that same
// line, and entry() the end tag; a line added in between would be taken for the entry's.
std::string& ArchiveMarkup::beginEntry(PageLines& lines, const char* tag, const char* classes,
                                       std::string_view id) {
    // An entry that continues a block of the conversation before, or of the part before.
    if (!blockOpen_) {
        lines.add("<div class=\"blokk midt fortsatt\">");
        blockOpen_ = true;
    }
    std::string& line = lines.add();
    appendEntryTag(line, tag, classes, id);
    return line;
}

namespace {

// The end tag of an entry's element, as beginEntry() and downloadedEntry() chose it.
const char* endTagOf(const RecordEntry& entry) {
    // Must agree with the tags given to beginEntry(): a downloaded picture is a figure, audio and
    // video a div, and everything else a paragraph. A new kind of element has to be added in both
    // places.
    if (!entry.isAttachment || entry.attachment.state != AttachmentState::downloaded)
        return "</p>";
    switch (attachmentKindOf(entry.attachment.fileName)) {
    case AttachmentKind::picture:
        return "</figure>";
    case AttachmentKind::audio:
    case AttachmentKind::video:
        return "</div>";
    case AttachmentKind::other:
        break;
    }
    return "</p>";
}

} // namespace

void ArchiveMarkup::entry(PageLines& lines, const RecordEntry& entry) {
    if (!entry.isAttachment) {
        appendHtmlEscaped(beginEntry(lines, "p", "melding", entry.id), entry.text);
    } else {
        switch (entry.attachment.state) {
        case AttachmentState::downloaded:
            downloadedEntry(lines, entry);
            break;
        case AttachmentState::onServer:
            appendOnServer(beginEntry(lines, "p", "melding vedlegg", entry.id),
                           entry.attachment.fileName);
            break;
        case AttachmentState::notCopied: {
            std::string& line = beginEntry(lines, "p", "melding vedlegg", entry.id);
            appendHtmlEscaped(line, entry.attachment.fileName);
            line += " <span class=\"ikke-kopiert\">(Ikke kopiert: ";
            appendHtmlEscaped(line, entry.attachment.reason.value_or(""));
            line += ")</span>";
            break;
        }
        }
    }
    // Every kind's entry is one line, the last one written.
    std::string& line = lines[lines.size() - 1];
    // The mark is added before the end tag, whatever the entry's kind. Of the time last seen, ten
    // characters are kept, the length of a day such as 2024-05-07.
    if (!entry.inStore) {
        line += " <span class=\"borte\">(Ikke lenger i meldingslageret";
        if (entry.lastSeenInStore) {
            line += ", sist funnet ";
            appendHtmlEscaped(line, entry.lastSeenInStore->substr(0, 10));
        }
        line += ")</span>";
    }
    line += endTagOf(entry);
}

void ArchiveMarkup::downloadedEntry(PageLines& lines, const RecordEntry& entry) {
    const std::string_view fileName = entry.attachment.fileName;
    const std::string href = rootPrefix_ + handoverLinkTarget(entry.attachment.copy.value_or(""));
    const AttachmentKind kind = attachmentKindOf(fileName);
    // The classes are a ready attribute with its leading space, or empty for a link without one.
    const auto appendLink = [&href, fileName](std::string& line, const char* classes) {
        line += "<a";
        line += classes;
        line += " href=\"";
        appendHtmlEscaped(line, href);
        line += "\">";
        appendHtmlEscaped(line, fileName);
        line += "</a>";
    };
    switch (kind) {
    // The picture and the link around it use the same copy, and the file name serves as both
    // alternative text and caption. Lazy loading lets a browser put off fetching pictures that are
    // far from view.
    case AttachmentKind::picture: {
        std::string& line = beginEntry(lines, "figure", "melding vedlegg", entry.id);
        line += "<a href=\"";
        appendHtmlEscaped(line, href);
        line += "\"><img src=\"";
        appendHtmlEscaped(line, href);
        line += "\" alt=\"";
        appendHtmlEscaped(line, fileName);
        line += "\" loading=\"lazy\"></a><figcaption>";
        appendHtmlEscaped(line, fileName);
        line += "</figcaption>";
        break;
    }
    case AttachmentKind::audio:
    case AttachmentKind::video: {
        // One name serves the start and the end tag, so the two cannot differ. The link after the
        // player gives a way to the file where the browser cannot play it.
        const char* player = kind == AttachmentKind::audio ? "audio" : "video";
        std::string& line = beginEntry(lines, "div", "melding vedlegg", entry.id);
        line += '<';
        line += player;
        // The page's script lets it fetch its file's first bytes as it comes into view.
        line += " controls preload=\"none\" src=\"";
        appendHtmlEscaped(line, href);
        line += "\"></";
        line += player;
        line += '>';
        appendLink(line, " class=\"navn\"");
        break;
    }
    case AttachmentKind::other: {
        std::string& line = beginEntry(lines, "p", "melding vedlegg", entry.id);
        appendLink(line, "");
        // The size is shown for this kind only, and left out where the record has none.
        if (entry.attachment.size) {
            line += " <span class=\"storrelse\">(";
            line += sizeText(*entry.attachment.size);
            line += ")</span>";
        }
        break;
    }
    }
}

// After this, an entry that comes without openBlock() gets a continued block, which has no time
// line. A second call in a row adds nothing.
void ArchiveMarkup::closeBlock(PageLines& lines) {
    if (std::exchange(blockOpen_, false))
        lines.add("</div>");
}

} // namespace palvo
