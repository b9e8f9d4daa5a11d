// The four export counters shown in the status bar.
#pragma once

#include <cstdint>

namespace palvo {

struct ExportCounters {
    std::int32_t countConv = 0;        // conversations with a contact number
    std::int32_t countMsg = 0;         // text paragraphs written
    std::int32_t countFiles = 0;       // attachment entries written
    std::int32_t countFilesServer = 0; // attachment entries still on the server

    friend bool operator==(const ExportCounters&, const ExportCounters&) = default;
};

} // namespace palvo
