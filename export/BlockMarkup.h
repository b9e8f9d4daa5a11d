// How message blocks are written, one implementation per edition of the export: the block
// rules (MessageBlocks) decide which entries share a block and when a block opens and closes;
// the markup writes the lines for each of those steps.
#pragma once

#include "export/PageLines.h"

#include <cstdint>
#include <string_view>

namespace palvo {

class BlockMarkup {
public:
    virtual ~BlockMarkup() = default;

    // A block begins, with the time of its first entry (milliseconds since 1970 UTC) and the
    // Direction of that entry's row.
    virtual void openBlock(PageLines& lines, std::int32_t direction, std::int64_t milliseconds) = 0;

    // A message text.
    virtual void textEntry(PageLines& lines, std::string_view payload) = 0;

    // An attachment whose file lies in the Downloaded folder; both names are single path
    // components.
    virtual void downloadedEntry(PageLines& lines, std::string_view serverId,
                                 std::string_view fileName) = 0;

    // An attachment still on the server (or whose names could not be joined into a path).
    virtual void onServerEntry(PageLines& lines, std::string_view fileName) = 0;

    // The block ends at an entry of a row with this Direction.
    virtual void closeBlock(PageLines& lines, std::int32_t direction) = 0;
};

} // namespace palvo
