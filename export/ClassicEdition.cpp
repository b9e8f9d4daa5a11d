/*
 * Builds one page at a time from the stream of steps: beginConversation() starts it, take() adds
 * its lines, endConversation() completes its file, and finish() writes the overview page if one
 * was asked for. The lines gather in pageLines_ and go to the file in pieces, each passed through
 * settleLinks() first. endConversation() needs the page that beginConversation() made.
 */
#include "export/ClassicEdition.h"

#include "export/AttachmentCopies.h"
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

// The hand-over's callback captures this, so a Page must stay at one address; page_ therefore
// holds it by pointer.
struct ClassicEdition::Page {
    Page(std::string path, std::function<int()> prepare, PageLines& lines,
         std::function<void(PageLines&)> settle)
        : file(std::move(path), std::move(prepare)),
          handOver(lines, linesPerPiece, [this, settle = std::move(settle)](PageLines& piece) {
              // Settling comes first, because a link line can no longer be changed once it is in
              // the file.
              settle(piece);
              file.write(piece);
          }) {}

    std::string title;
    std::string fileName;
    PageFileWriter file;
    PageLines::HandOver handOver;
};

// The clock and the copies are kept by reference and pointer, so both must outlive the edition.
ClassicEdition::ClassicEdition(const std::string& dbPath, const std::string& outputPath,
                               const Clock& clock, AttachmentCopies* copies, bool withIndex)
    : exportFolder_(exportFolderOf(outputPath)), clock_(clock), copies_(copies),
      markup_(dbPath, clock) {
    if (withIndex)
        index_.emplace();
}

ClassicEdition::~ClassicEdition() = default;

void ClassicEdition::beginConversation(const std::string& contactTitle, const std::string&) {
    // A page still held from a conversation that did not end goes before the lines it refers to
    // are cleared.
    page_.reset();
    pageLines_.clear();
    appendPageHead(pageLines_);
    const std::string fileName = fileNames_.nameFor(contactTitle);
    // Temporary files that a run killed while writing a page left behind go first.
    page_ = std::make_unique<Page>(
        exportFolder_ + platform::pathSeparator + fileName,
        [this] {
            const int folderFailure = platform::createFolders(exportFolder_);
            // The flag drops at the first call, so later pages of the run skip the clean-up. Only
            // the folder's result is returned.
            if (std::exchange(firstPage_, false))
                platform::removeStaleStagedFiles(exportFolder_);
            return folderFailure;
        },
        pageLines_, [this](PageLines& piece) { settleLinks(piece); });
    page_->title = contactTitle;
    page_->fileName = fileName;
    appendHeading(pageLines_, contactTitle);
}

void ClassicEdition::take(const BlockEntry& entry) {
    if (copies_ && entry.kind == BlockEntry::Kind::attachment && entry.downloaded) {
        const CopyLink link = copies_->linkFor(entry.serverId, entry.text);
        markup_.append(pageLines_, entry, &link);
        // Registered after append(), when the link line is already among the lines.
        linked_.add(pageLines_, link.copy, entry.text);
    } else {
        markup_.append(pageLines_, entry);
    }
    if (index_ && entry.isEntry())
        index_->entryWritten(entry);
}

void ClassicEdition::settleLinks(PageLines& lines) {
    // Without copies_ nothing is ever added to linked_, so this return also keeps the null pointer
    // below from being used.
    if (linked_.empty())
        return;
    copies_->finishPage();
    linked_.settle(
        lines, [this](std::size_t copy) { return copies_->failureOf(copy); },
        [](std::string& line, const LinkedCopies::Link& link, const CopyFailure& failure) {
            ClassicMarkup::notCopied(line, link.fileName, failure);
        });
}

void ClassicEdition::endConversation() {
    // The footer belongs to the last piece, so it is added before the remaining links are settled
    // and the file is finished. The index hears of the page only after that, and page_ goes last
    // because its title and file name are still read.
    appendFooter(pageLines_, clock_);
    settleLinks(pageLines_);
    page_->file.finish(pageLines_);
    if (index_)
        index_->pageWritten(page_->title, page_->fileName);
    page_.reset();
}

void ClassicEdition::finish() {
    if (index_)
        index_->write(exportFolder_, clock_);
}

} // namespace palvo
