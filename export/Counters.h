// The four export counters shown in the status bar, and the one place that counts entries.
#pragma once

#include "export/BlockEntry.h"

#include <cstdint>

namespace palvo {

struct ExportCounters {
    std::int32_t countConv = 0;        // conversations with a contact number
    std::int32_t countMsg = 0;         // text paragraphs written
    std::int32_t countFiles = 0;       // attachment entries written
    std::int32_t countFilesServer = 0; // attachment entries still on the server

    friend bool operator==(const ExportCounters&, const ExportCounters&) = default;
};

// Counts each step of the block rules' stream as it passes on to the next sink.
class CountedEntries : public EntrySink {
public:
    CountedEntries(ExportCounters& counters, EntrySink& next) : counters_(counters), next_(next) {}

    void take(const BlockEntry& entry) override {
        next_.take(entry);
        if (entry.kind == BlockEntry::Kind::text) {
            ++counters_.countMsg;
        } else if (entry.kind == BlockEntry::Kind::attachment) {
            ++counters_.countFiles;
            if (!entry.downloaded)
                ++counters_.countFilesServer;
        }
    }

private:
    ExportCounters& counters_;
    EntrySink& next_;
};

} // namespace palvo
