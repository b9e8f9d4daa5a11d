// The classic pages: one page file per conversation in "Palvo-eksport", in the system's page
// encoding, exactly as the window has always written them; for a hand-over, the attachments'
// copies linked and an overview page, each when asked for.
#pragma once

#include "export/ClassicMarkup.h"
#include "export/Clock.h"
#include "export/Edition.h"
#include "export/LinkedCopies.h"
#include "export/PageFile.h"
#include "export/PageIndex.h"

#include <memory>
#include <optional>
#include <string>

namespace palvo {

class AttachmentCopies;

class ClassicEdition : public Edition {
public:
    // With copies, downloaded attachments link their copies; with the index, the overview
    // index.htm is written after the last page.
    ClassicEdition(const std::string& dbPath, const std::string& outputPath, const Clock& clock,
                   AttachmentCopies* copies = nullptr, bool withIndex = false);
    ~ClassicEdition() override;

    void beginConversation(const std::string& contactTitle,
                           const std::string& contactNumber) override;
    void take(const BlockEntry& entry) override;
    void endConversation() override;
    void finish() override;

private:
    // Before lines are written: waits for the copies that they link to and marks those that
    // failed.
    void settleLinks(PageLines& lines);

    std::string exportFolder_;
    const Clock& clock_;
    AttachmentCopies* copies_;
    std::optional<PageIndex> index_;
    ClassicMarkup markup_;
    PageLines pageLines_;
    LinkedCopies linked_;
    PageFileNames fileNames_;
    bool firstPage_ = true;

    struct Page; // the page being built and its file
    std::unique_ptr<Page> page_;
};

} // namespace palvo
