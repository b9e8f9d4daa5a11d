/*
 * Turns the rows of a conversation into open, text, attachment and close steps for the sink, the
 * rows of an attachment group sharing one block. AddMessageBlocks takes each row through appendRow
 * and then rowDone, while groupPos_ and keeping_ carry the state of the block from row to row.
 * Once testInBatches has been called, an attachment awaiting its answer goes into a ring and
 * whatever follows queues behind it, so page order holds. The ring is empty again whenever
 * AddMessageBlocks returns or throws.
 */
#include "export/MessageBlocks.h"

#include "export/AttachmentLinks.h"
#include "export/ExportStep.h"
#include "export/TimeStamp.h"
#include "store/ColumnReader.h"
#include "store/RowSource.h"

namespace palvo {

namespace {

// About a thousand rows may wait for one answer: the tester can be far ahead of the page, the
// steps waiting are few.
constexpr std::size_t waitingLimit = 4096;

} // namespace

MessageBlocks::MessageBlocks(EntrySink& sink, GroupSizeOf groupSize, AttachmentTest downloaded)
    : sink_(sink), groupSize_(std::move(groupSize)), downloaded_(std::move(downloaded)) {
}

void MessageBlocks::testInBatches(AttachmentBatches& batches) {
    batches_ = &batches;
    // Without batches nothing starts a wait, so the ring needs no slots and count_ stays 0.
    waiting_.resize(waitingLimit);
}

MessageBlocks::Waiting& MessageBlocks::wait(Waiting::Kind kind) {
    // A full ring gives up its oldest slot, and the index below lands on it again: with first_ at
    // 5 and 4096 waiting, first_ becomes 6, count_ 4095, and (6 + 4095) % 4096 is 5.
    if (count_ == waitingLimit)
        handOnFirst();
    Waiting& waiting = waiting_[(first_ + count_++) % waitingLimit];
    waiting.kind = kind;
    return waiting;
}

void MessageBlocks::handOn(const BlockEntry& entry) {
    if (count_ == 0) {
        sink_.take(entry);
        return;
    }
    Waiting& waiting = wait(Waiting::Kind::step);
    waiting.step = entry.kind;
    waiting.direction = entry.direction;
    waiting.milliseconds = entry.milliseconds;
    waiting.contactNumber.assign(entry.contactNumber);
    waiting.timeStamp.assign(entry.timeStamp);
    waiting.group.assign(entry.group);
    waiting.text.assign(entry.text);
    waiting.serverId.assign(entry.serverId);
}

bool MessageBlocks::ready(const Waiting& waiting) const noexcept {
    return waiting.kind != Waiting::Kind::testedAttachment || batches_->answered(waiting.ticket);
}

void MessageBlocks::handOn(Waiting& waiting) {
    if (waiting.kind == Waiting::Kind::row) {
        (*waiting.progress)(ExportStep::messageRow);
        return;
    }
    BlockEntry entry;
    entry.kind = waiting.step;
    entry.direction = waiting.direction;
    entry.milliseconds = waiting.milliseconds;
    entry.contactNumber = waiting.contactNumber;
    entry.timeStamp = waiting.timeStamp;
    entry.group = waiting.group;
    // The slot holds only the ticket of a tested attachment; its own text and serverId may be left
    // from an earlier step.
    if (waiting.kind == Waiting::Kind::testedAttachment) {
        entry.serverId = batches_->serverIdOf(waiting.ticket);
        entry.text = batches_->fileNameOf(waiting.ticket);
        entry.downloaded = batches_->take(waiting.ticket);
    } else {
        entry.text = waiting.text;
        entry.serverId = waiting.serverId;
    }
    sink_.take(entry);
}

// The first of those waiting, once its answer is in.
void MessageBlocks::handOnFirst() {
    Waiting& waiting = waiting_[first_];
    first_ = (first_ + 1) % waitingLimit;
    --count_;
    try {
        handOn(waiting);
    } catch (...) {
        // Dropping the rest keeps the writeWaiting() in AddMessageBlocks' handler from handing on
        // steps that come after the failed one.
        count_ = 0;
        throw;
    }
}

void MessageBlocks::writeWaiting() {
    while (count_ > 0)
        handOnFirst();
}

void MessageBlocks::rowDone(const std::function<void(ExportStep)>& progress) {
    if (count_ == 0) {
        progress(ExportStep::messageRow);
        return;
    }
    // Only the address is kept, so the function must outlive the wait; AddMessageBlocks ensures
    // this by emptying the ring before it ends.
    wait(Waiting::Kind::row).progress = &progress;
    while (count_ > 0 && ready(waiting_[first_]))
        handOnFirst();
}

void MessageBlocks::appendAttachmentEntry(const ColumnReader& row, BlockEntry& entry) {
    entry.serverId = row.asTextView("ServerId");
    // "Filename", not a slip for "FileName": the entry reads the column a second time under this
    // spelling, which finds the same column because names are found without regard to case.
    entry.text = row.asTextView("Filename");
    if (!isSinglePathComponent(entry.serverId) || !isSinglePathComponent(entry.text)) {
        handOn(entry);
        return;
    }
    // Here the ring is empty and the entry goes straight to the sink with its answer, which a
    // waiting step has no field for.
    if (!batches_) {
        entry.downloaded = downloaded_(entry.serverId, entry.text);
        handOn(entry);
        return;
    }
    // Steps and reports at the front free no room in the batches, so several may have to go before
    // a tested attachment does.
    while (!batches_->hasRoom())
        handOnFirst();
    const AttachmentBatches::Ticket ticket = batches_->submit(entry.serverId, entry.text);
    Waiting& waiting = wait(Waiting::Kind::testedAttachment);
    waiting.step = BlockEntry::Kind::attachment;
    waiting.direction = entry.direction;
    waiting.contactNumber.assign(entry.contactNumber);
    waiting.timeStamp.assign(entry.timeStamp);
    waiting.group.assign(entry.group);
    waiting.ticket = ticket;
}

void MessageBlocks::appendRow(const ColumnReader& row) {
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
    BlockEntry entry;
    entry.direction = direction;
    if (groupPos_ == 1) {
        entry.timeStamp = row.asTextView("TimeStampUnixTime");
        const std::int64_t time = parseTimeStamp(entry.timeStamp);
        // Decided once, at the block's first entry; the later rows of the group follow it.
        keeping_ = !keep_ || keep_(time);
        if (keeping_) {
            entry.kind = BlockEntry::Kind::open;
            entry.milliseconds = time;
            handOn(entry);
        }
    }
    if (!keeping_) {
        // A block left out still counts its rows, so that the next one opens at the right row: in
        // a group of three, groupPos_ goes 1, 2, 3 and back to 1.
        groupPos_ = groupPos_ == groupSize ? 1 : groupPos_ + 1;
        return;
    }
    // An entry that continues a block reads its time stamp as text only: it shows no time.
    entry.timeStamp = row.asTextView("TimeStampUnixTime");
    entry.contactNumber = row.asTextView("ContactNumber");
    entry.group = group;
    if (!row.asTextView("FileName").empty()) {
        entry.kind = BlockEntry::Kind::attachment;
        appendAttachmentEntry(row, entry);
    } else {
        entry.kind = BlockEntry::Kind::text;
        entry.text = payload;
        handOn(entry);
    }
    if (groupPos_ == groupSize) {
        BlockEntry close;
        close.kind = BlockEntry::Kind::close;
        close.direction = direction;
        handOn(close);
        groupPos_ = 1;
    } else {
        ++groupPos_;
    }
}

void AddMessageBlocks(MessageBlocks& blocks, RowSource& rows,
                      const std::function<void(ExportStep)>& progress) {
    rows.beginConversation();
    try {
        while (const ColumnReader* row = rows.nextRow()) {
            blocks.appendRow(*row);
            blocks.rowDone(progress);
        }
    } catch (...) {
        // An error raised here replaces the row's own, since it belongs to an earlier place on the
        // page.
        blocks.writeWaiting();
        throw;
    }
    blocks.writeWaiting();
}

} // namespace palvo
