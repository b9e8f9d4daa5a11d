// The classic pages: one page file per conversation in "Palvo-eksport", in the system's page
// encoding, exactly as the window has always written them; with a hand-over, the attachments'
// copies linked and the overview's lines gathered as well.
#pragma once

#include "export/ClassicMarkup.h"
#include "export/Clock.h"
#include "export/Edition.h"
#include "export/LinkedCopies.h"
#include "export/PageFile.h"

#include <memory>
#include <string>

namespace palvo {

class Handover;

class ClassicEdition : public Edition {
public:
    ClassicEdition(const std::string& dbPath, const std::string& outputPath, const Clock& clock,
                   Handover* handover);
    ~ClassicEdition() override;

    void beginConversation(const std::string& contactTitle,
                           const std::string& contactNumber) override;
    void take(const BlockEntry& entry) override;
    void endConversation() override;
    void finish() override {}

private:
    // Before lines are written: waits for the copies that they link to and marks those that
    // failed.
    void settleLinks(PageLines& lines);

    std::string exportFolder_;
    const Clock& clock_;
    Handover* handover_;
    ClassicMarkup markup_;
    PageLines pageLines_;
    LinkedCopies linked_;
    PageFileNames fileNames_;
    bool firstPage_ = true;

    struct Page; // the page being built and its file
    std::unique_ptr<Page> page_;
};

} // namespace palvo
