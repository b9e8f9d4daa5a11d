// The archive edition, "Palvo-arkiv": HTML5 pages in UTF-8 on every system, long conversations
// in parts, local times with their offset, attachments copied and shown, an overview, a page
// about the archive and the checksums of every file. Made to be read, kept and handed over: a
// run into an archive that exists updates it from its record, and nothing archived is lost.
#pragma once

#include "archive/ArchiveAbout.h"
#include "archive/ArchiveClock.h"
#include "archive/ArchiveFiles.h"
#include "archive/ArchiveRecord.h"
#include "archive/ArchiveSearchData.h"
#include "archive/ArchiveSelection.h"
#include "archive/ConversationMerge.h"
#include "archive/ConversationPages.h"
#include "archive/LastSearchData.h"
#include "archive/OrderedWorker.h"
#include "archive/StoreSteps.h"
#include "export/AttachmentCopies.h"
#include "export/Edition.h"
#include "export/PageFile.h"
#include "platform/Error.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace palvo {

struct ArchiveSettings {
    // Entries per part, at least, a block never split; none: the archive's own, or 1000.
    std::optional<std::int32_t> partSize;
    bool search = true; // the search page sok.htm and its data under sok/
    // Times in UTC when asked for (clock.utc); otherwise in the archive's own zone, or local.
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

// A setting of the run that the archive it updates was made otherwise: an argument error.
class ArchiveSettingError : public Error {
public:
    using Error::Error;
};

// The archive's folder "Palvo-arkiv" under the output folder.
std::string archiveFolderOf(const std::string& outputPath);

class ArchiveEdition : public Edition {
public:
    // Reads the record of an archive already there; raises an Error where it does not read
    // and an ArchiveSettingError where the settings differ from its own, before anything is
    // changed. The copies are made into the archive's folder, with their digests.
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

    // When the last update of this archive began, where it was stopped before it was complete.
    const std::optional<std::string>& interruptedUpdate() const noexcept { return interrupted_; }

    // After finish(): this run's entries added, and the entries kept that the store no longer
    // has.
    std::int64_t added() const noexcept { return run_.added; }
    std::int64_t keptNotInStore() const noexcept { return run_.keptNotInStore; }

private:
    // A conversation whose record is settled, for the writing thread.
    struct Settled {
        RecordConversation conversation;
        std::vector<RecordEntry> entries;
        std::vector<bool> partChanged;
        bool allParts = false;  // its title changed, or an interrupted update is completed
        bool changed = false;   // in any way
        bool unchanged = false; // as the last run left it, its entries not read
    };

    // A copy asked for an entry of the store, which takes its outcome once it is made.
    struct AskedCopy {
        std::size_t item;
        std::size_t copy;
        std::string relativePath;
    };

    ArchiveDescription describe() const;
    void readRecord();
    void resumeInterrupted(const std::string& mark);
    void beginUpdate();
    RecordConversation& conversationFor(const std::string& contactNumber);
    std::string digestSettings() const;
    void storeStep(const BlockEntry& entry);
    void matchItem(std::size_t at, bool downloaded);
    bool unchangedSince(const RecordConversation& conversation, const std::string& digest) const;
    void handUnchanged(const RecordConversation& conversation);
    void settle(RecordConversation& conversation, std::vector<RecordEntry> entries,
                std::vector<StoreItem>& store, bool rewrite);
    void write(Settled& settled);
    void writeConversation(const RecordConversation& conversation,
                           const std::vector<RecordEntry>& entries,
                           const std::vector<bool>& partChanged);
    void listConversation(const RecordConversation& conversation,
                          const std::vector<RecordEntry>& entries);
    void listFiles(const RecordConversation& conversation);
    void listCopies(const std::vector<RecordEntry>& entries);
    void listUnchanged(const RecordConversation& conversation);
    std::string lastSeen(const std::string& contactNumber,
                         const std::optional<std::int64_t>& time) const;

    std::string dbPath_;
    std::string folder_;
    ArchiveSettings settings_;
    ArchiveSelection selection_;
    std::string madeAt_;
    AttachmentCopies& copies_;
    ArchiveSearchData search_;
    PageContext context_;
    ArchiveFiles files_;
    bool updateBegun_ = false;

    ArchiveRecord record_;
    bool recordRead_ = false;
    std::optional<std::string> interrupted_; // the time of an update stopped before its end
    RecordRun run_;
    std::unordered_map<std::string, std::size_t> byNumber_; // the record's conversations
    std::vector<bool> seen_;                                // by this run, by conversation
    PageFileNames folderNames_;
    std::unordered_set<std::string> keptCopies_; // archived before, their files still there

    // The conversation being read from the store.
    std::size_t current_ = 0;
    bool skipping_ = false; // a second row of a conversation read already
    std::vector<RecordEntry> entries_;
    std::optional<IdentityIndex> index_;
    std::vector<StoreItem> store_;
    StoreSteps steps_;
    bool known_ = false; // archived before
    std::vector<AskedCopy> asked_;
    std::size_t storeBlock_ = 0;
    std::optional<std::int64_t> openTime_; // the block just opened, until its first entry
    bool titleChanged_ = false;

    std::vector<ArchivedConversation> shown_;  // in the order the search registers them
    std::optional<LastSearchData> lastSearch_; // what the last run's search data holds

    std::atomic<bool> stopDigest_{false};
    std::future<std::string> storeDigest_;

    // Last, so that it is gone before what its thread uses: the conversations' files, the
    // checksums, the search data and the overview's rows are its alone until finish().
    OrderedWorker<Settled> writer_;
};

} // namespace palvo
