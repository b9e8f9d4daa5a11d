// An export made to be handed over: the downloaded attachments copied beside the pages and
// linked there, and an overview page, each when asked for.
#pragma once

#include "export/AttachmentCopies.h"
#include "export/ExportObserver.h"
#include "export/PageIndex.h"

#include <optional>

namespace palvo {

class Handover : public ExportObserver {
public:
    Handover(const std::string& dbPath, const std::string& exportFolder, bool withAttachments,
             bool withIndex);

    std::optional<CopyLink> attachmentLink(std::string_view serverId,
                                           std::string_view fileName) override;
    void entryWritten(const ColumnReader& row, bool attachment) override;
    void linesBuilt() override; // waits for the copies asked for so far
    const CopyFailure* copyFailure(std::size_t copy) const override;
    void pageWritten(const std::string& contactTitle, const std::string& fileName) override;

    // After the last page: the overview page, when asked for.
    void finish(const Clock& clock) const;

    // None without copying.
    const CopyTotals* copyTotals() const;
    const std::vector<CopyFailure>* copyFailures() const;

private:
    std::string exportFolder_;
    std::optional<AttachmentCopies> copies_;
    std::optional<PageIndex> index_;
};

} // namespace palvo
