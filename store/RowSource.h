// Where a run's message rows come from, one conversation after the other, in the order the run
// asks for them: the store's feed, or another source that gives rows of the same columns.
#pragma once

#include <cstdint>
#include <string_view>

namespace palvo {

class ColumnReader;

class RowSource {
public:
    virtual ~RowSource() = default;

    // Begins the next conversation's rows; raises what asking for them raised.
    virtual void beginConversation() = 0;

    // The conversation's next row, valid until the next call; nullptr after its last row.
    // Raises what reaching it raised.
    virtual const ColumnReader* nextRow() = 0;

    // The number of rows in the current row's attachment group, for these names; raises what
    // the look-up raised.
    virtual std::int64_t groupSize(std::string_view attachmentGroup,
                                   std::string_view contactNumber) const = 0;
};

} // namespace palvo
