#include "export/ClassicEdition.h"

#include "export/ExportObserver.h"
#include "export/ExportRun.h"
#include "export/PageFrame.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"

#include <utility>

namespace palvo {

namespace {

// A long page goes to its file in pieces of this many lines as it is built.
constexpr std::size_t linesPerPiece = 4096;

} // namespace

struct ClassicEdition::Page {
    Page(std::string path, std::function<int()> prepare, PageLines& lines, ClassicMarkup& markup)
        : file(std::move(path), std::move(prepare)),
          handOver(lines, linesPerPiece, [this, &markup](PageLines& piece) {
              markup.settleLinks(piece);
              file.write(piece);
          }) {}

    std::string title;
    std::string fileName;
    PageFileWriter file;
    PageLines::HandOver handOver;
};

ClassicEdition::ClassicEdition(const std::string& dbPath, const std::string& outputPath,
                               const Clock& clock, ExportObserver* observer)
    : exportFolder_(exportFolderOf(outputPath)), clock_(clock), observer_(observer),
      markup_(dbPath, clock, observer) {
}

ClassicEdition::~ClassicEdition() = default;

void ClassicEdition::beginConversation(const std::string& contactTitle, const std::string&) {
    page_.reset();
    pageLines_.clear();
    appendPageHead(pageLines_);
    const std::string fileName = fileNames_.nameFor(contactTitle);
    // Temporary files that a run killed while writing a page left behind go first.
    page_ = std::make_unique<Page>(
        exportFolder_ + platform::pathSeparator + fileName,
        [this] {
            const int folderFailure = platform::createFolders(exportFolder_);
            if (std::exchange(firstPage_, false))
                platform::removeStaleStagedFiles(exportFolder_);
            return folderFailure;
        },
        pageLines_, markup_);
    page_->title = contactTitle;
    page_->fileName = fileName;
    appendHeading(pageLines_, contactTitle);
}

void ClassicEdition::endConversation() {
    appendFooter(pageLines_, clock_);
    markup_.settleLinks(pageLines_);
    page_->file.finish(pageLines_);
    if (observer_)
        observer_->pageWritten(page_->title, page_->fileName);
    page_.reset();
}

} // namespace palvo
