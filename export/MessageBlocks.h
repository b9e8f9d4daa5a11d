// The body of a conversation page: its messages in time order as right and left message
// blocks, attachment groups sharing one block.
#pragma once

#include "export/Counters.h"
#include "export/PageLines.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace palvo {

class BlockMarkup;
class ColumnReader;
class ExportObserver;
class MessageRows;
enum class ExportStep;

// The number of a contact's rows in an attachment group.
using GroupSizeOf =
    std::function<std::int64_t(std::string_view attachmentGroup, std::string_view contact)>;

// Whether a downloaded file (not a folder) lies at Downloaded/<ServerId>/<FileName> beside the
// store; asked only for names that are each a single path component.
using AttachmentTest = std::function<bool(std::string_view serverId, std::string_view fileName)>;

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

    // 1: the next output row opens a block; above 1: a block is open and continues.
    std::int32_t groupPos() const noexcept { return groupPos_; }

    // Which blocks are written, by the time of their first entry: a block left out is still
    // formed by the rules, but none of its entries is written or counted.
    void keepBlocks(std::function<bool(std::int64_t milliseconds)> keep) {
        keep_ = std::move(keep);
    }

private:
    void appendAttachmentEntry(const ColumnReader& row, PageLines& pageLines);

    BlockMarkup& markup_;
    ExportCounters& counters_;
    GroupSizeOf groupSize_;
    AttachmentTest downloaded_;
    ExportObserver* observer_;
    std::function<bool(std::int64_t)> keep_;
    bool keeping_ = true; // the block being formed is written
    std::int32_t groupPos_ = 1;
};

// Appends the message blocks of one contact to the page, reporting progress after every row.
void AddMessageBlocks(MessageBlocks& blocks, MessageRows& rows, const std::string& contactNumber,
                      const std::function<void(ExportStep)>& progress, PageLines& pageLines);

} // namespace palvo
