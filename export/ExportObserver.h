// What a front end may add to an export run beyond the pages: it is told of every entry and
// every page written, and may give downloaded attachments links of its own. The window adds
// nothing, and a run without an observer writes exactly the pages it always wrote.
#pragma once

#include "export/CopyOutcome.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace palvo {

class ColumnReader;

class ExportObserver {
public:
    virtual ~ExportObserver() = default;

    // The href (before HTML escaping) of a downloaded attachment's link line with the number of
    // the copy it links to, or none for the file: URL of its place in the Downloaded folder. May
    // raise an error, which ends the run.
    virtual std::optional<CopyLink> attachmentLink(std::string_view serverId,
                                                   std::string_view fileName) = 0;

    // For each text paragraph or attachment entry that the current page gets, in their order,
    // while its row is current: its line may follow later, once the attachments before it are
    // answered.
    virtual void entryWritten(const ColumnReader& row, bool attachment) = 0;

    // Before the lines built so far are written (a piece of a long page, or the rest of the
    // page once it is complete): waits for the copies that they link to. May raise an error,
    // which ends the run without the page.
    virtual void linesBuilt() = 0;

    // After linesBuilt(): why the copy of this number was not made, or none where it was.
    virtual const CopyFailure* copyFailure(std::size_t copy) const = 0;

    // After a page file has been written under this name in the export folder.
    virtual void pageWritten(const std::string& contactTitle, const std::string& fileName) = 0;
};

} // namespace palvo
