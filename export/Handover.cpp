/*
 * Holds the two optional extras of an export, each made only if its flag is set, so that the other
 * methods just test whether it is there.
 */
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

void Handover::finish(const Clock& clock) const {
    if (index_)
        index_->write(exportFolder_, clock);
}

const CopyTotals* Handover::copyTotals() const {
    // Null means that copying was not asked for, which a caller can tell from totals of zero.
    return copies_ ? &copies_->totals() : nullptr;
}

const std::vector<CopyFailure>* Handover::copyFailures() const {
    return copies_ ? &copies_->failures() : nullptr;
}

} // namespace palvo
