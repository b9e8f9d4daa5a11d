// One line of a conversation's meldinger.jsonl read into its entry as the parser meets its
// fields, without a JSON document in between: the archive's record is read whole at every
// update.
#pragma once

#include "archive/ArchiveRecord.h"

#include <string>
#include <string_view>

namespace palvo {

// Why a line is no entry.
struct EntryLineError {
    std::string reason;
};

// Raises an EntryLineError where the line is not JSON or not an entry of the record's form.
RecordEntry entryOfLine(std::string_view line);

} // namespace palvo
