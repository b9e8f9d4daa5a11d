// The body of a conversation page: its messages in time order as right and left message
// blocks, attachment groups sharing one block.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "export/PageFrame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace palvo {

class Connection;
class MessageIndex;
enum class ExportStep;

// What the blocks of one run share from conversation to conversation.
struct BlockState {
    Connection& connection;
    std::string dbPath; // the store folder; attachments lie under its Downloaded folder
    const Clock& clock;
    ExportCounters& counters;
    std::function<void(ExportStep)> progress; // called after every message row
    const MessageIndex* index = nullptr;      // none: selections per conversation and group
    // 1: the next output row opens a block; above 1: a block is open and continues.
    std::int32_t groupPos = 1;
};

// Appends the message blocks of one contact to the page.
void AddMessageBlocks(BlockState& state, const std::string& contactNumber, PageLines& pageLines);

} // namespace palvo
