#include "export/MessageBlocks.h"

#include "export/AttachmentLinks.h"
#include "export/BlockMarkup.h"
#include "export/ExportObserver.h"
#include "export/ExportStep.h"
#include "export/TimeStamp.h"
#include "store/ColumnReader.h"
#include "store/RowFeed.h"

namespace palvo {

namespace {

// About a thousand rows may wait for one answer: the tester can be far ahead of the page, the
// lines waiting are few.
constexpr std::size_t waitingLimit = 4096;

} // namespace

MessageBlocks::MessageBlocks(BlockMarkup& markup, ExportCounters& counters, GroupSizeOf groupSize,
                             AttachmentTest downloaded, ExportObserver* observer)
    : markup_(markup), counters_(counters), groupSize_(std::move(groupSize)),
      downloaded_(std::move(downloaded)), observer_(observer) {
}

void MessageBlocks::attachmentEntry(PageLines& pageLines, std::string_view serverId,
                                    std::string_view fileName, bool downloaded) {
    if (downloaded) {
        markup_.downloadedEntry(pageLines, serverId, fileName);
    } else {
        markup_.onServerEntry(pageLines, fileName);
        ++counters_.countFilesServer;
    }
    ++counters_.countFiles;
}

void MessageBlocks::testInBatches(AttachmentBatches& batches) {
    batches_ = &batches;
    waiting_.resize(waitingLimit);
}

MessageBlocks::Waiting& MessageBlocks::wait(Waiting::Kind kind, PageLines* pageLines) {
    if (count_ == waitingLimit)
        writeFirst();
    Waiting& waiting = waiting_[(first_ + count_++) % waitingLimit];
    waiting.kind = kind;
    waiting.lines = pageLines;
    return waiting;
}

bool MessageBlocks::ready(const Waiting& waiting) const noexcept {
    return waiting.kind != Waiting::Kind::attachment || batches_->answered(waiting.ticket);
}

void MessageBlocks::write(Waiting& waiting) {
    switch (waiting.kind) {
    case Waiting::Kind::open:
        markup_.openBlock(*waiting.lines, waiting.direction, waiting.milliseconds);
        return;
    case Waiting::Kind::text:
        markup_.textEntry(*waiting.lines, waiting.text);
        ++counters_.countMsg;
        return;
    case Waiting::Kind::attachment: {
        const std::string_view serverId = batches_->serverIdOf(waiting.ticket);
        const std::string_view fileName = batches_->fileNameOf(waiting.ticket);
        attachmentEntry(*waiting.lines, serverId, fileName, batches_->take(waiting.ticket));
        return;
    }
    case Waiting::Kind::onServer:
        attachmentEntry(*waiting.lines, {}, waiting.text, false);
        return;
    case Waiting::Kind::close:
        markup_.closeBlock(*waiting.lines, waiting.direction);
        return;
    case Waiting::Kind::row:
        (*waiting.progress)(ExportStep::messageRow);
        return;
    }
}

// The first of those waiting, once its answer is in.
void MessageBlocks::writeFirst() {
    Waiting& waiting = waiting_[first_];
    first_ = (first_ + 1) % waitingLimit;
    --count_;
    try {
        write(waiting);
    } catch (...) {
        count_ = 0;
        throw;
    }
}

void MessageBlocks::writeWaiting() {
    while (count_ > 0)
        writeFirst();
}

void MessageBlocks::rowDone(const std::function<void(ExportStep)>& progress) {
    if (count_ == 0) {
        progress(ExportStep::messageRow);
        return;
    }
    wait(Waiting::Kind::row, nullptr).progress = &progress;
    while (count_ > 0 && ready(waiting_[first_]))
        writeFirst();
}

void MessageBlocks::appendAttachmentEntry(const ColumnReader& row, PageLines& pageLines) {
    const std::string_view serverId = row.asTextView("ServerId");
    // "Filename", not a slip for "FileName": the entry reads the column a second time under this
    // spelling, which finds the same column because names are found without regard to case.
    const std::string_view fileName = row.asTextView("Filename");
    if (!isSinglePathComponent(serverId) || !isSinglePathComponent(fileName)) {
        if (count_ > 0)
            wait(Waiting::Kind::onServer, &pageLines).text.assign(fileName);
        else
            attachmentEntry(pageLines, serverId, fileName, false);
        return;
    }
    if (!batches_) {
        attachmentEntry(pageLines, serverId, fileName, downloaded_(serverId, fileName));
        return;
    }
    while (!batches_->hasRoom())
        writeFirst();
    const AttachmentBatches::Ticket ticket = batches_->submit(serverId, fileName);
    wait(Waiting::Kind::attachment, &pageLines).ticket = ticket;
}

void MessageBlocks::appendRow(const ColumnReader& row, PageLines& pageLines) {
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
    if (groupPos_ == 1) {
        const std::int64_t time = parseTimeStamp(row.asTextView("TimeStampUnixTime"));
        keeping_ = !keep_ || keep_(time);
        if (keeping_ && count_ > 0) {
            Waiting& waiting = wait(Waiting::Kind::open, &pageLines);
            waiting.direction = direction;
            waiting.milliseconds = time;
        } else if (keeping_) {
            markup_.openBlock(pageLines, direction, time);
        }
    }
    if (!keeping_) {
        groupPos_ = groupPos_ == groupSize ? 1 : groupPos_ + 1;
        return;
    }
    const bool attachment = !row.asTextView("FileName").empty();
    if (attachment) {
        appendAttachmentEntry(row, pageLines);
    } else if (count_ > 0) {
        wait(Waiting::Kind::text, &pageLines).text.assign(payload);
    } else {
        markup_.textEntry(pageLines, payload);
        ++counters_.countMsg;
    }
    if (observer_)
        observer_->entryWritten(row, attachment);
    if (groupPos_ == groupSize) {
        if (count_ > 0)
            wait(Waiting::Kind::close, &pageLines).direction = direction;
        else
            markup_.closeBlock(pageLines, direction);
        groupPos_ = 1;
    } else {
        ++groupPos_;
    }
}

void AddMessageBlocks(MessageBlocks& blocks, RowFeed& feed,
                      const std::function<void(ExportStep)>& progress, PageLines& pageLines) {
    feed.beginConversation();
    try {
        while (const ColumnReader* row = feed.nextRow()) {
            blocks.appendRow(*row, pageLines);
            blocks.rowDone(progress);
        }
    } catch (...) {
        blocks.writeWaiting();
        throw;
    }
    blocks.writeWaiting();
}

} // namespace palvo
