// The body of a conversation page: its messages in time order as right and left message
// blocks, attachment groups sharing one block.
#pragma once

#include "export/AttachmentBatches.h"
#include "export/BlockEntry.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class ColumnReader;
class RowSource;
enum class ExportStep;

// The number of a contact's rows in an attachment group.
using GroupSizeOf =
    std::function<std::int64_t(std::string_view attachmentGroup, std::string_view contact)>;

// The blocks of one run: which entries share a block, where blocks open and close. They go to
// the sink as a stream of steps, in page order. A block left open at the end of one
// conversation carries over into the next, so one builder serves the whole run.
class MessageBlocks {
public:
    MessageBlocks(EntrySink& sink, GroupSizeOf groupSize, AttachmentTest downloaded);

    // Hands on what one message row writes, reading its columns in the order the rules need
    // them, so a missing column or a bad time stamp fails where it is first needed.
    void appendRow(const ColumnReader& row);

    // Attachments are tested by the batches' thread from now on, while the rows after them are
    // formed: until an answer is in, the steps and progress reports that follow wait in order,
    // so that they are handed on and made as a test at once would have made them.
    void testInBatches(AttachmentBatches& batches);

    // After each row: the row's progress report, made once all it wrote is written.
    void rowDone(const std::function<void(ExportStep)>& progress);

    // Hands on whatever still waits for an answer: before the page is complete, and before an
    // error of a row is passed on, so that what the rows before it wrote and reported comes
    // first. An error on the way drops what waits after it.
    void writeWaiting();

    // 1: the next output row opens a block; above 1: a block is open and continues.
    std::int32_t groupPos() const noexcept { return groupPos_; }

    // Which blocks are handed on, by the time of their first entry: a block left out is still
    // formed by the rules, but none of its steps goes to the sink.
    void keepBlocks(std::function<bool(std::int64_t milliseconds)> keep) {
        keep_ = std::move(keep);
    }

private:
    // A step or a progress report that waits for an answer before it; the texts' storage is
    // kept from one use to the next.
    struct Waiting {
        enum class Kind : std::uint8_t { step, testedAttachment, row };
        Kind kind = Kind::row;
        BlockEntry::Kind step = BlockEntry::Kind::text;
        std::int32_t direction = 0;
        std::int64_t milliseconds = 0;
        std::string contactNumber;
        std::string timeStamp;
        std::string group;
        std::string text;
        std::string serverId;
        AttachmentBatches::Ticket ticket;
        const std::function<void(ExportStep)>* progress = nullptr;
    };

    void appendAttachmentEntry(const ColumnReader& row, BlockEntry& entry);
    // Hands the step on, or lets it wait behind those that wait.
    void handOn(const BlockEntry& entry);
    Waiting& wait(Waiting::Kind kind);
    bool ready(const Waiting& waiting) const noexcept;
    void handOnFirst();
    void handOn(Waiting& waiting);

    EntrySink& sink_;
    GroupSizeOf groupSize_;
    AttachmentTest downloaded_;
    std::function<bool(std::int64_t)> keep_;
    bool keeping_ = true; // the block being formed is handed on
    std::int32_t groupPos_ = 1;
    AttachmentBatches* batches_ = nullptr;
    std::vector<Waiting> waiting_; // a ring: first_ and the count_ after it
    std::size_t first_ = 0;
    std::size_t count_ = 0;
};

// Hands on the message blocks of the source's next conversation, reporting progress after
// every row.
void AddMessageBlocks(MessageBlocks& blocks, RowSource& rows,
                      const std::function<void(ExportStep)>& progress);

} // namespace palvo
