// The message blocks of the archive edition: HTML5 boxes on the two sides, the time as a
// reader anywhere reads it, pictures shown, players for audio and video, every entry an anchor.
// The markup stays well-formed whatever the block rules do: an element left open is closed
// before the next block and at the end of the page.
#pragma once

#include "export/ArchiveClock.h"
#include "export/ArchiveSearchData.h"
#include "export/BlockMarkup.h"
#include "export/CopyOutcome.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

// What a page of the archive shows of one attachment, by its file name's extension.
enum class AttachmentKind { picture, audio, video, other };
AttachmentKind attachmentKindOf(std::string_view fileName);

// "532 B", "12,3 kB", "4,5 MB", "1,2 GB": decimal units, a decimal comma.
std::string sizeText(std::uint64_t bytes);

class ArchiveMarkup : public BlockMarkup {
public:
    struct Services {
        // The href of the copied attachment, relative to the archive's folder (ASCII only), and
        // the number of its copy.
        std::function<CopyLink(std::string_view serverId, std::string_view fileName)> copyLink;
        // The size of the downloaded attachment, where it can be read.
        std::function<std::optional<std::uint64_t>(std::string_view serverId,
                                                   std::string_view fileName)>
            sizeOf;
        // Called as a block begins, before anything of it is written: the part may end there.
        std::function<void()> blockBegins;
        // Where the entries' texts and times go for the archive's search, if anywhere.
        ArchiveSearchData* search = nullptr;
    };

    // Links from the page to the archive's folder begin with the root prefix ("../../").
    ArchiveMarkup(const ArchiveClock& clock, std::string rootPrefix, Services services);

    void openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds) override;
    void textEntry(PageLines& lines, std::string_view payload) override;
    void downloadedEntry(PageLines& lines, std::string_view serverId,
                         std::string_view fileName) override;
    void onServerEntry(PageLines& lines, std::string_view fileName) override;
    void closeBlock(PageLines& lines, std::int32_t direction) override;

    // A conversation begins: entries are numbered from 1 again.
    void beginConversation() noexcept { entryNumber_ = 0; }

    // A page (one part) begins, and ends with whatever element is still open closed.
    void beginPage() noexcept;
    void endPage(PageLines& lines);

    // The page's entries (attachments among them), and the times of its first and last block,
    // if it has any.
    std::int32_t pageEntries() const noexcept { return pageEntries_; }
    std::int32_t pageAttachments() const noexcept { return pageAttachments_; }
    std::optional<std::int64_t> firstTime() const noexcept { return firstTime_; }
    std::optional<std::int64_t> lastTime() const noexcept { return lastTime_; }

    // The anchor of the entry written last ("m17"), for a link to it.
    std::int32_t lastEntryNumber() const noexcept { return entryNumber_; }

    // Once the copies linked from the lines are made: each entry whose copy failed becomes the
    // file's name with the reason, or the on-server entry where the file was gone, under its
    // own anchor.
    void settleCopies(PageLines& lines,
                      const std::function<const CopyFailure*(std::size_t copy)>& failureOf);

private:
    struct CopyEntry {
        std::size_t line; // in the lines not settled yet
        std::size_t copy;
        std::int32_t number;
        std::string fileName;
    };

    // The entry's opening tag with its anchor, in a block (opened untimed if none is open).
    std::string& beginEntry(PageLines& lines, const char* tag, const char* classes);

    const ArchiveClock& clock_;
    std::string rootPrefix_;
    Services services_;
    bool blockOpen_ = false;
    std::int32_t entryNumber_ = 0;
    std::int32_t pageEntries_ = 0;
    std::int32_t pageAttachments_ = 0;
    std::optional<std::int64_t> firstTime_;
    std::optional<std::int64_t> lastTime_;
    std::vector<CopyEntry> copyEntries_; // since the copies were last settled
};

} // namespace palvo
