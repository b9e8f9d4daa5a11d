// The downloaded attachments of an export copied beside its pages, into
// vedlegg/<ServerId>/<FileName> of the export folder, so that the folder keeps them wherever
// it is moved.
#pragma once

#include <cstdint>
#include <string>

namespace palvo {

struct CopyTotals {
    std::int64_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::int64_t upToDate = 0; // already there with the source's size and time
};

class AttachmentCopies {
public:
    AttachmentCopies(std::string dbPath, std::string exportFolder);

    // Copies the attachment unless its copy is up to date, and gives the relative URL of the
    // copy from a page in the export folder. Both names are single path components. A copy
    // that fails raises "Cannot read file ...", "Cannot create file ..." or
    // "Cannot write file ..." naming the file, and leaves the copy there before as it was.
    std::string linkFor(const std::string& serverId, const std::string& fileName);

    const CopyTotals& totals() const noexcept { return totals_; }

private:
    std::string dbPath_;
    std::string exportFolder_;
    CopyTotals totals_;
};

} // namespace palvo
