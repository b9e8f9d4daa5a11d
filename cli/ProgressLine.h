// The progress line on a terminal: conversations done of all, messages, files, messages per
// second and, when attachments are copied, the files and megabytes copied; redrawn a few times
// a second.
#pragma once

#include "export/AttachmentCopies.h"
#include "export/Counters.h"
#include "export/ExportRun.h"

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace palvo::cli {

class ProgressLine {
public:
    // copies: none when attachments are not copied.
    ProgressLine(std::FILE* terminal, std::int64_t conversations, const ExportCounters& counters,
                 const CopyTotals* copies = nullptr);
    void advance(ExportStep step);
    void clear();

private:
    void draw();

    using Clock = std::chrono::steady_clock;
    std::FILE* terminal_;
    std::int64_t conversations_;
    const ExportCounters& counters_;
    const CopyTotals* copies_;
    std::int64_t conversationsDone_ = 0;
    std::int64_t messageRows_ = 0;
    Clock::time_point started_ = Clock::now();
    Clock::time_point drawn_ = started_;
};

} // namespace palvo::cli
