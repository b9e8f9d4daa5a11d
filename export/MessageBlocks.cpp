#include "export/MessageBlocks.h"

#include "export/AttachmentLinks.h"
#include "export/BlockMarkup.h"
#include "export/ExportObserver.h"
#include "export/ExportStep.h"
#include "export/TimeStamp.h"
#include "store/ColumnReader.h"
#include "store/MessageRows.h"
#include "store/Selection.h"

namespace palvo {

MessageBlocks::MessageBlocks(BlockMarkup& markup, ExportCounters& counters, GroupSizeOf groupSize,
                             AttachmentTest downloaded, ExportObserver* observer)
    : markup_(markup), counters_(counters), groupSize_(std::move(groupSize)),
      downloaded_(std::move(downloaded)), observer_(observer) {
}

void MessageBlocks::appendAttachmentEntry(const ColumnReader& row, PageLines& pageLines) {
    const std::string_view serverId = row.asTextView("ServerId");
    // "Filename", not a slip for "FileName": the entry reads the column a second time under this
    // spelling, which finds the same column because names are found without regard to case.
    const std::string_view fileName = row.asTextView("Filename");
    if (isSinglePathComponent(serverId) && isSinglePathComponent(fileName) &&
        downloaded_(serverId, fileName)) {
        markup_.downloadedEntry(pageLines, serverId, fileName);
    } else {
        markup_.onServerEntry(pageLines, fileName);
        ++counters_.countFilesServer;
    }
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
        if (keeping_)
            markup_.openBlock(pageLines, direction, time);
    }
    if (!keeping_) {
        groupPos_ = groupPos_ == groupSize ? 1 : groupPos_ + 1;
        return;
    }
    const bool attachment = !row.asTextView("FileName").empty();
    if (attachment) {
        appendAttachmentEntry(row, pageLines);
        ++counters_.countFiles;
    } else {
        markup_.textEntry(pageLines, payload);
        ++counters_.countMsg;
    }
    if (observer_)
        observer_->entryWritten(row, attachment);
    if (groupPos_ == groupSize) {
        markup_.closeBlock(pageLines, direction);
        groupPos_ = 1;
    } else {
        ++groupPos_;
    }
}

void AddMessageBlocks(MessageBlocks& blocks, MessageRows& rows, const std::string& contactNumber,
                      const std::function<void(ExportStep)>& progress, PageLines& pageLines) {
    const std::unique_ptr<Selection> messages = rows.messagesOf(contactNumber);
    for (; messages && !messages->eof(); messages->next()) {
        blocks.appendRow(*messages, pageLines);
        progress(ExportStep::messageRow);
    }
}

} // namespace palvo
