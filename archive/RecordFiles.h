// Reading the archive's record back: arkiv.json and a conversation's meldinger.jsonl. A file
// that does not read as the format says, or of a newer format, is an error that names it.
#pragma once

#include "archive/ArchiveRecord.h"

#include <string>
#include <vector>

namespace palvo {

// Raises an Error naming the file where it does not read, or is of a newer formatVersion.
ArchiveRecord readArchiveRecord(const std::string& path);

// The entries in page order; raises an Error naming the file and line where one does not read.
std::vector<RecordEntry> readRecordEntries(const std::string& path);

} // namespace palvo
