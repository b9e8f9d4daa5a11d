// Every edition of the export, built in one place for both front ends: the classic pages (with
// their attachments copied and their overview, when asked for) and the archive.
#pragma once

#include "archive/ArchiveEdition.h"
#include "export/AttachmentCopies.h"
#include "export/Clock.h"
#include "export/Edition.h"

#include <memory>
#include <optional>
#include <string>

namespace palvo {

struct EditionChoice {
    enum class Kind { classic, archive };
    Kind kind = Kind::classic;
    bool withAttachments = false; // classic: the downloaded attachments copied beside the pages
    bool withIndex = false;       // classic: the overview page index.htm
    ArchiveSettings archive;      // archive
};

// The edition of one run with the services it uses: the attachments' copies are one service
// of the run, whichever edition links them.
class RunEdition {
public:
    RunEdition(const EditionChoice& choice, const std::string& dbPath,
               const std::string& outputPath, const Clock& clock);
    RunEdition(const RunEdition&) = delete;
    RunEdition& operator=(const RunEdition&) = delete;

    Edition& edition() { return *edition_; }

    // The archive, where the edition is one.
    const ArchiveEdition* archive() const { return archive_; }

    // The copies of the attachments, where the edition makes them.
    const AttachmentCopies* copies() const { return copies_ ? &*copies_ : nullptr; }

    // The folder the edition writes into: "Palvo-eksport" or "Palvo-arkiv".
    const std::string& folder() const noexcept { return folder_; }

private:
    std::string folder_;
    std::optional<AttachmentCopies> copies_;
    std::unique_ptr<Edition> edition_;
    const ArchiveEdition* archive_ = nullptr;
};

} // namespace palvo
