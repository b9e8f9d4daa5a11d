// The overview page index.htm of an export: one line per conversation page in the order the
// pages were written, linking to the page, with its counts and the times of its first and last
// entry.
#pragma once

#include "export/Clock.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo {

struct BlockEntry;

class PageIndex {
public:
    // After each entry of the page being built.
    void entryWritten(const BlockEntry& entry);

    // The page being built is written: its line is complete.
    void pageWritten(const std::string& contactTitle, const std::string& fileName);

    // Writes index.htm into the export folder (made if missing), staged and in the page
    // encoding as the pages are; raises as a page write does.
    void write(const std::string& exportFolder, const Clock& clock) const;

private:
    struct Page {
        std::string title;
        std::string fileName;
        std::int32_t messages = 0;
        std::int32_t attachments = 0;
        std::optional<std::int64_t> first; // milliseconds, as stored
        std::optional<std::int64_t> last;
    };
    Page current_;
    std::vector<Page> pages_;
};

} // namespace palvo
