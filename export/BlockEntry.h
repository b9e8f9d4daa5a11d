// The block rules' output: a stream of plain steps (a block opens, an entry, a block closes)
// that every edition's markup, the counters and the archive's record take in the same order.
#pragma once

#include <cstdint>
#include <string_view>

namespace palvo {

struct BlockEntry {
    enum class Kind : std::uint8_t { open, text, attachment, close };

    Kind kind = Kind::text;
    std::int32_t direction = 0;    // the Direction of the row that writes the step
    std::int64_t milliseconds = 0; // open: the time of the block's first entry

    // Of an entry (text or attachment): the columns it is made from, as read.
    std::string_view contactNumber; // the row's own ContactNumber
    std::string_view timeStamp;     // TimeStampUnixTime
    std::string_view group;         // AttachmentGroup
    std::string_view text;          // text: the Payload; attachment: the FileName
    std::string_view serverId;      // attachment
    // An attachment whose file lies in the Downloaded folder (both names single path
    // components); otherwise it is on the server.
    bool downloaded = false;

    bool isEntry() const noexcept { return kind == Kind::text || kind == Kind::attachment; }
};

// Takes the stream's steps, each valid only during the call.
class EntrySink {
public:
    virtual ~EntrySink() = default;
    virtual void take(const BlockEntry& entry) = 0;
};

} // namespace palvo
