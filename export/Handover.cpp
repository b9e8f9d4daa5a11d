#include "export/Handover.h"

namespace palvo {

Handover::Handover(const std::string& dbPath, const std::string& exportFolder, bool withAttachments,
                   bool withIndex)
    : exportFolder_(exportFolder) {
    if (withAttachments)
        copies_.emplace(dbPath, exportFolder);
    if (withIndex)
        index_.emplace();
}

std::optional<CopyLink> Handover::attachmentLink(std::string_view serverId,
                                                 std::string_view fileName) {
    if (!copies_)
        return std::nullopt;
    return copies_->linkFor(serverId, fileName);
}

void Handover::entryWritten(const ColumnReader& row, bool attachment) {
    if (index_)
        index_->entryWritten(row, attachment);
}

void Handover::linesBuilt() {
    if (copies_)
        copies_->finishPage();
}

const CopyFailure* Handover::copyFailure(std::size_t copy) const {
    return copies_ ? copies_->failureOf(copy) : nullptr;
}

void Handover::pageWritten(const std::string& contactTitle, const std::string& fileName) {
    if (index_)
        index_->pageWritten(contactTitle, fileName);
}

void Handover::finish(const Clock& clock) const {
    if (index_)
        index_->write(exportFolder_, clock);
}

const CopyTotals* Handover::copyTotals() const {
    return copies_ ? &copies_->totals() : nullptr;
}

const std::vector<CopyFailure>* Handover::copyFailures() const {
    return copies_ ? &copies_->failures() : nullptr;
}

} // namespace palvo
