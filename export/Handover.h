// An export made to be handed over: the downloaded attachments copied beside the pages and
// linked there, and an overview page, each when asked for.
#pragma once

#include "export/AttachmentCopies.h"
#include "export/Clock.h"
#include "export/PageIndex.h"

#include <optional>
#include <string>
#include <vector>

namespace palvo {

class Handover {
public:
    Handover(const std::string& dbPath, const std::string& exportFolder, bool withAttachments,
             bool withIndex);

    // None where they were not asked for.
    AttachmentCopies* copies() { return copies_ ? &*copies_ : nullptr; }
    PageIndex* index() { return index_ ? &*index_ : nullptr; }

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
