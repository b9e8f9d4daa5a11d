// The classic pages: one page file per conversation in "Palvo-eksport", in the system's page
// encoding, exactly as the window has always written them.
#pragma once

#include "export/ClassicMarkup.h"
#include "export/Clock.h"
#include "export/Edition.h"
#include "export/PageFile.h"

#include <memory>
#include <string>

namespace palvo {

class ExportObserver;

class ClassicEdition : public Edition {
public:
    ClassicEdition(const std::string& dbPath, const std::string& outputPath, const Clock& clock,
                   ExportObserver* observer);
    ~ClassicEdition() override;

    BlockMarkup& markup() override { return markup_; }
    PageLines& lines() override { return pageLines_; }
    void beginConversation(const std::string& contactTitle,
                           const std::string& contactNumber) override;
    void endConversation() override;
    void finish() override {}

private:
    std::string exportFolder_;
    const Clock& clock_;
    ExportObserver* observer_;
    ClassicMarkup markup_;
    PageLines pageLines_;
    PageFileNames fileNames_;
    bool firstPage_ = true;

    struct Page; // the page being built and its file
    std::unique_ptr<Page> page_;
};

} // namespace palvo
