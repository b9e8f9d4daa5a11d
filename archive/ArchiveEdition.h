// The archive edition, "Palvo-arkiv": HTML5 pages in UTF-8 on every system, long conversations
// in parts, local times with their offset, attachments copied and shown, an overview, a page
// about the archive and the checksums of every file. Made to be read and handed over.
#pragma once

#include "archive/ArchiveClock.h"
#include "archive/ArchiveMarkup.h"
#include "archive/ArchiveOverview.h"
#include "archive/ArchiveSearchData.h"
#include "archive/Checksums.h"
#include "export/AttachmentCopies.h"
#include "export/Edition.h"
#include "export/LinkedCopies.h"
#include "export/PageFile.h"
#include "platform/ScratchFile.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace palvo {

struct ArchiveSettings {
    std::int32_t partSize = 1000; // entries per part, at least; a block is never split
    bool search = true;           // the search page sok.htm and its data under sok/
    ArchiveClock clock;
    std::function<std::int64_t()> now; // milliseconds since 1970 UTC; the system's clock if none
    std::string storeFile;             // described on the about page, and its digest
    std::string program;               // the program and version that made the archive
    // Only these conversations, by their contact numbers as stored; empty: all of them.
    std::vector<std::string> conversations;
    // Only the blocks whose first entry falls on these days ("YYYY-MM-DD", in the archive's
    // zone), both included.
    std::optional<std::string> since;
    std::optional<std::string> until;
};

// The selection in words, for the about page: "alle samtaler, alle datoer", say.
std::string selectionText(const ArchiveSettings& settings);

// The archive's folder "Palvo-arkiv" under the output folder.
std::string archiveFolderOf(const std::string& outputPath);

class ArchiveEdition : public Edition {
public:
    // The copies are made into the archive's folder, with their digests.
    ArchiveEdition(std::string dbPath, const std::string& outputPath, ArchiveSettings settings,
                   AttachmentCopies& copies);
    ~ArchiveEdition() override;
    ArchiveEdition(const ArchiveEdition&) = delete;
    ArchiveEdition& operator=(const ArchiveEdition&) = delete;

    bool exports(const std::string& contactNumber) const override;
    std::function<bool(std::int64_t milliseconds)> blockChoice() const override;
    void beginConversation(const std::string& contactTitle,
                           const std::string& contactNumber) override;
    void take(const BlockEntry& entry) override;
    void endConversation() override;
    void finish() override;

private:
    struct Part {
        std::string body; // the encoded lines of its blocks, unless set aside in the spool
        std::uint64_t spoolOffset = 0;
        std::size_t spoolLength = 0;
        bool spooled = false;
        std::int32_t entries = 0;
        std::int32_t attachments = 0;
        std::optional<std::int64_t> first;
        std::optional<std::int64_t> last;
    };

    // What the part being built holds so far.
    struct Tally {
        std::int32_t entries = 0;
        std::int32_t attachments = 0;
        std::optional<std::int64_t> first; // the times of its first and last block
        std::optional<std::int64_t> last;
    };

    void takeEntry(const BlockEntry& entry);
    void beginPage();
    void endPart();
    void writePart(std::int32_t part, std::int32_t parts, const Part& content);
    void writeFile(const std::string& relativePath, const PageLines& lines);
    void writeFile(const std::string& relativePath, std::string_view bytes);
    std::string pathOf(const std::string& relativePath) const;
    int prepareFolder(); // createFolders()' code

    std::string dbPath_;
    std::string folder_;
    ArchiveSettings settings_;
    std::string madeAt_;
    AttachmentCopies& copies_;
    ArchiveSearchData search_;
    ArchiveMarkup markup_;
    PageLines lines_;
    LinkedCopies linked_; // of the part being built
    Tally tally_;
    std::int32_t entryNumber_ = 0; // of the conversation's last entry
    PageFileNames folderNames_;
    bool folderPrepared_ = false;

    ArchivedConversation current_;
    std::vector<Part> parts_;
    // The parts of a long conversation wait here, but for the last, until its number of parts
    // is known: so the memory holds two parts at most, however long the conversation.
    std::unique_ptr<platform::ScratchFile> spool_;
    std::vector<ArchivedConversation> conversations_;
    Checksums checksums_;

    std::atomic<bool> stopDigest_{false};
    std::future<std::string> storeDigest_;
};

} // namespace palvo
