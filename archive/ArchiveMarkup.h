// The message blocks of the archive edition: HTML5 boxes on the two sides, the time as a
// reader anywhere reads it, pictures shown, players for audio and video, every entry an anchor.
// The markup stays well-formed whatever the block rules do: an element left open is closed
// before the next block and at the end of the page. Lines from the record, nothing else.
#pragma once

#include "archive/ArchiveClock.h"
#include "archive/ArchiveRecord.h"
#include "export/PageLines.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace palvo {

// What a page of the archive shows of one attachment, by its file name's extension.
enum class AttachmentKind { picture, audio, video, other };
AttachmentKind attachmentKindOf(std::string_view fileName);

// "532 B", "12,3 kB", "4,5 MB", "1,2 GB": decimal units, a decimal comma.
std::string sizeText(std::uint64_t bytes);

class ArchiveMarkup {
public:
    // Links from the page to the archive's folder begin with the root prefix ("../../").
    ArchiveMarkup(const ArchiveClock& clock, std::string rootPrefix);

    // A page (one part) begins, and ends with whatever element is still open closed.
    void beginPage() noexcept { blockOpen_ = false; }
    void endPage(PageLines& lines);

    // A block begins, with the time of its first entry and the Direction of its row; returns
    // the offset from UTC in seconds that the time is shown with.
    std::int32_t openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds);

    // A text or attachment entry of the record under its anchor; one the store no longer has
    // is marked so, with the day of the last run that found it.
    void entry(PageLines& lines, const RecordEntry& entry);

    void closeBlock(PageLines& lines);

private:
    // The entry's opening tag with its anchor, in a block (opened untimed if none is open).
    std::string& beginEntry(PageLines& lines, const char* tag, const char* classes,
                            std::string_view id);
    void downloadedEntry(PageLines& lines, const RecordEntry& entry);

    const ArchiveClock& clock_;
    std::string rootPrefix_;
    bool blockOpen_ = false;
};

} // namespace palvo
