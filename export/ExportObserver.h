// What a front end may add to an export run beyond the pages: it is told of every entry and
// every page written, and may give downloaded attachments links of its own. The window adds
// nothing, and a run without an observer writes exactly the pages it always wrote.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace palvo {

class ColumnReader;

class ExportObserver {
public:
    virtual ~ExportObserver() = default;

    // The href (before HTML escaping) of a downloaded attachment's link line, or none for the
    // file: URL of its place in the Downloaded folder. May raise an error, which ends the run.
    virtual std::optional<std::string> attachmentLink(std::string_view serverId,
                                                      std::string_view fileName) = 0;

    // For each text paragraph or attachment entry that the current page gets, in their order,
    // while its row is current: its line may follow later, once the attachments before it are
    // answered.
    virtual void entryWritten(const ColumnReader& row, bool attachment) = 0;

    // When the page being built is complete, before it is written. May raise an error, which
    // ends the run without the page.
    virtual void pageBuilt() = 0;

    // After a page file has been written under this name in the export folder.
    virtual void pageWritten(const std::string& contactTitle, const std::string& fileName) = 0;
};

} // namespace palvo
