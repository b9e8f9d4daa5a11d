// The body of a conversation page: its messages in time order as right and left message
// blocks, attachment groups sharing one block.
#pragma once

#include "export/AttachmentBatches.h"
#include "export/Counters.h"
#include "export/PageLines.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class BlockMarkup;
class ColumnReader;
class ExportObserver;
class RowFeed;
enum class ExportStep;

// The number of a contact's rows in an attachment group.
using GroupSizeOf =
    std::function<std::int64_t(std::string_view attachmentGroup, std::string_view contact)>;

// The blocks of one run: which entries share a block, where blocks open and close, what is
// counted; the markup writes them. A block left open at the end of one conversation carries
// over into the next, so one builder serves the whole run.
class MessageBlocks {
public:
    MessageBlocks(BlockMarkup& markup, ExportCounters& counters, GroupSizeOf groupSize,
                  AttachmentTest downloaded, ExportObserver* observer = nullptr);

    // Appends what one message row writes, reading its columns in the order the rules need
    // them, so a missing column or a bad time stamp fails where it is first needed.
    void appendRow(const ColumnReader& row, PageLines& pageLines);

    // Attachments are tested by the batches' thread from now on, while the rows after them are
    // formed: until an answer is in, the lines, counts and progress reports that follow wait
    // in order, so that they are written and made as a test at once would have made them.
    void testInBatches(AttachmentBatches& batches);

    // After each row: the row's progress report, made once all it wrote is written.
    void rowDone(const std::function<void(ExportStep)>& progress);

    // Writes whatever still waits for an answer: before the page is complete, and before an
    // error of a row is passed on, so that what the rows before it wrote and reported comes
    // first. An error on the way drops what waits after it.
    void writeWaiting();

    // 1: the next output row opens a block; above 1: a block is open and continues.
    std::int32_t groupPos() const noexcept { return groupPos_; }

    // Which blocks are written, by the time of their first entry: a block left out is still
    // formed by the rules, but none of its entries is written or counted.
    void keepBlocks(std::function<bool(std::int64_t milliseconds)> keep) {
        keep_ = std::move(keep);
    }

private:
    // A step of the markup, a count or a progress report that waits for an answer before it.
    struct Waiting {
        enum class Kind : std::uint8_t { open, text, attachment, onServer, close, row };
        Kind kind = Kind::row;
        std::int32_t direction = 0;
        std::int64_t milliseconds = 0;
        std::string text; // its storage is kept from one use to the next
        AttachmentBatches::Ticket ticket;
        PageLines* lines = nullptr;
        const std::function<void(ExportStep)>* progress = nullptr;
    };

    void appendAttachmentEntry(const ColumnReader& row, PageLines& pageLines);
    void attachmentEntry(PageLines& pageLines, std::string_view serverId, std::string_view fileName,
                         bool downloaded);
    Waiting& wait(Waiting::Kind kind, PageLines* pageLines);
    bool ready(const Waiting& waiting) const noexcept;
    void writeFirst();
    void write(Waiting& waiting);

    BlockMarkup& markup_;
    ExportCounters& counters_;
    GroupSizeOf groupSize_;
    AttachmentTest downloaded_;
    ExportObserver* observer_;
    std::function<bool(std::int64_t)> keep_;
    bool keeping_ = true; // the block being formed is written
    std::int32_t groupPos_ = 1;
    AttachmentBatches* batches_ = nullptr;
    std::vector<Waiting> waiting_; // a ring: first_ and the count_ after it
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Appends the message blocks of the feed's next conversation to the page, reporting progress
// after every row.
void AddMessageBlocks(MessageBlocks& blocks, RowFeed& feed,
                      const std::function<void(ExportStep)>& progress, PageLines& pageLines);

} // namespace palvo
