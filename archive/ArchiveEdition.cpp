#include "archive/ArchiveEdition.h"

#include "archive/ArchiveAbout.h"
#include "archive/ArchiveFrame.h"
#include "archive/ArchiveOverview.h"
#include "archive/ArchiveSearchPage.h"
#include "archive/JsonText.h"
#include "archive/RecordFiles.h"
#include "export/AttachmentLinks.h"
#include "export/CopyOutcome.h"
#include "export/Sha256.h"
#include "export/TimeStamp.h"
#include "platform/DownloadedFolder.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "platform/WellFormedUtf8.h"
#include "resources/ArchiveResources.h"
#include "resources/LogoBase64.h"

#include <algorithm>
#include <chrono>

namespace palvo {

namespace {

constexpr const char* recordFile = "arkiv.json";
constexpr const char* entriesFile = "meldinger.jsonl";
// Lies in the archive while a run updates it: one that finds it knows the run before it was
// stopped, and when it began. Named for the person who finds it there.
constexpr const char* updateMark = "OPPDATERING-IKKE-FULLFORT.txt";

std::int64_t systemNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The bytes of standard base64 (the logo's, made at build time).
std::string decodedBase64(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        const std::size_t value = alphabet.find(c);
        if (value == std::string_view::npos)
            continue; // the padding
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xFF);
        }
    }
    return bytes;
}

// Lines as the archive's files hold them: well-formed UTF-8, each ending in CR LF.
std::string encoded(const PageLines& lines) {
    std::string bytes;
    for (const std::string& line : lines) {
        platform::appendWellFormedUtf8(bytes, line);
        bytes += "\r\n";
    }
    return bytes;
}

std::string conversationFolder(const std::string& folder) {
    return "samtaler/" + folder + "/";
}

ArchivedConversation shownOf(const RecordConversation& conversation) {
    ArchivedConversation shown;
    shown.title = conversation.title;
    shown.number = conversation.contactNumber;
    shown.folder = conversation.folder;
    shown.parts = static_cast<std::int32_t>(std::max<std::size_t>(conversation.parts.size(), 1));
    shown.entries = static_cast<std::int32_t>(conversation.entries());
    shown.attachments = static_cast<std::int32_t>(conversation.attachments());
    shown.first = conversation.first();
    shown.last = conversation.last();
    shown.kept = static_cast<std::int32_t>(conversation.kept());
    shown.inStore = conversation.inStore;
    return shown;
}

std::optional<std::int64_t> lenientTime(std::string_view timeStamp) {
    try {
        return parseTimeStamp(timeStamp);
    } catch (const Error&) {
        return std::nullopt;
    }
}

// The key of an attachment's copy: one for each file, however many entries link to it.
std::string copyKey(std::string_view serverId, std::string_view fileName) {
    std::string key(serverId);
    key += '\0';
    key += fileName;
    return key;
}

} // namespace

std::string archiveFolderOf(const std::string& outputPath) {
    return outputPath + platform::pathSeparator + "Palvo-arkiv";
}

ArchiveEdition::ArchiveEdition(std::string dbPath, const std::string& outputPath,
                               ArchiveSettings settings, AttachmentCopies& copies)
    : dbPath_(std::move(dbPath)), folder_(archiveFolderOf(outputPath)),
      settings_(std::move(settings)),
      selection_(settings_.conversations, settings_.since, settings_.until), copies_(copies),
      search_([this](const std::string& relativePath, std::string_view bytes) {
          if (lastSearch_)
              lastSearch_->beforeWrite(relativePath);
          files_.writeListed(relativePath, bytes);
      }),
      context_{settings_.clock, {}, settings_.program, settings_.search}, files_(folder_),
      writer_([this](Settled& settled) { write(settled); }, 1) {
    if (!settings_.now)
        settings_.now = systemNow;
    const std::int64_t now = settings_.now();
    readRecord();
    settings_.clock.appendTime(madeAt_, now);
    context_.madeAt = madeAt_;
    run_.at = settings_.clock.iso8601Of(now);
    run_.program = settings_.program;
    run_.storePath = settings_.storeFile;
    run_.selection = selection_.record();
    if (!settings_.storeFile.empty())
        storeDigest_ = std::async(std::launch::async, sha256OfFileUnlessStopped,
                                  settings_.storeFile, std::cref(stopDigest_));
}

ArchiveEdition::~ArchiveEdition() {
    stopDigest_.store(true);
}

// The archive's own record, where there is one: its settings hold for this run.
void ArchiveEdition::readRecord() {
    const std::string recordPath = files_.pathOf(recordFile);
    if (!platform::fileExists(recordPath)) {
        record_.partSize = settings_.partSize.value_or(1000);
        record_.timeZone = settings_.clock.zoneLabel();
        return;
    }
    record_ = readArchiveRecord(recordPath);
    recordRead_ = true;
    if (settings_.partSize && *settings_.partSize != record_.partSize)
        throw ArchiveSettingError("the archive \"" + folder_ + "\" has parts of " +
                                  std::to_string(record_.partSize) +
                                  " messages; leave out --part-size or give --part-size " +
                                  std::to_string(record_.partSize));
    const bool utc = record_.timeZone == "UTC";
    if (settings_.clock.utc && !utc)
        throw ArchiveSettingError("the archive \"" + folder_ + "\" has its times in " +
                                  record_.timeZone + ", not in UTC; leave out --utc");
    settings_.clock.utc = utc;
    for (std::size_t at = 0; at < record_.conversations.size(); ++at) {
        byNumber_.emplace(record_.conversations[at].contactNumber, at);
        folderNames_.claim(record_.conversations[at].folder);
    }
    seen_.assign(record_.conversations.size(), false);
    const std::string mark = files_.pathOf(updateMark);
    if (platform::fileExists(mark))
        resumeInterrupted(archiveFileText(mark));
    if (interrupted_)
        return;
    files_.takeListedDigests();
    if (settings_.search)
        lastSearch_.emplace([this](const std::string& path) { return files_.pathOf(path); },
                            [this](const std::string& path) { return files_.listedDigest(path); },
                            settings_.clock.utc);
}

// An update that was stopped: it is listed among the runs, and no entry of this run takes an
// id that it gave to an entry of a conversation it completed.
void ArchiveEdition::resumeInterrupted(const std::string& mark) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= mark.size() && lines.size() < 3;) {
        const std::size_t end = std::min(mark.find('\n', at), mark.size());
        lines.push_back(mark.substr(at, end - at));
        at = end + 1;
    }
    lines.resize(3);
    RecordRun stopped;
    stopped.at = lines[0];
    stopped.program = lines[1];
    stopped.selection.text = lines[2];
    stopped.interrupted = true;
    record_.runs.push_back(std::move(stopped));
    interrupted_ = lines[0];
    for (const RecordConversation& conversation : record_.conversations) {
        const std::string entries =
            files_.pathOf(conversationFolder(conversation.folder) + entriesFile);
        if (!platform::fileExists(entries))
            continue;
        for (const RecordEntry& entry : readRecordEntries(entries))
            record_.nextEntryNumber =
                std::max<std::int64_t>(record_.nextEntryNumber, numberOfId(entry.id) + 1);
    }
}

// Before the first change: the mark that tells the next run, and the reader of the about page,
// that this update is not complete until it is gone.
void ArchiveEdition::beginUpdate() {
    if (std::exchange(updateBegun_, true))
        return;
    std::string mark = run_.at + "\n" + run_.program + "\n" + run_.selection.text + "\n\n";
    mark += "En oppdatering av dette arkivet begynte " + madeAt_ +
            " og ble ikke fullf\xC3\xB8rt. Kj\xC3\xB8r eksporten til arkivet p\xC3\xA5 nytt: "
            "den fullf\xC3\xB8rer oppdateringen.\n";
    files_.write(updateMark, mark);
    // Until this run is complete, the about page says that it is not.
    if (recordRead_) {
        ArchiveDescription description = describe();
        description.updateBegun = madeAt_;
        files_.write("om-arkivet.htm", encoded(aboutPage(description)));
    }
    files_.beginList();
}

bool ArchiveEdition::exports(const std::string& contactNumber) const {
    return !contactNumber.empty() && selection_.chooses(contactNumber);
}

std::function<bool(std::int64_t)> ArchiveEdition::blockChoice() const {
    if (!selection_.choosesDays())
        return {};
    return [this](std::int64_t milliseconds) {
        return selection_.chooses(milliseconds, settings_.clock);
    };
}

RecordConversation& ArchiveEdition::conversationFor(const std::string& contactNumber) {
    const auto [at, added] = byNumber_.try_emplace(contactNumber, record_.conversations.size());
    if (added) {
        record_.conversations.emplace_back();
        record_.conversations.back().contactNumber = contactNumber;
        seen_.push_back(false);
    }
    return record_.conversations[at->second];
}

void ArchiveEdition::beginConversation(const std::string& contactTitle,
                                       const std::string& contactNumber) {
    beginUpdate();
    entries_.clear();
    store_.clear();
    asked_.clear();
    index_.reset();
    storeBlock_ = 0;
    openTime_.reset();
    titleChanged_ = false;
    known_ = byNumber_.contains(contactNumber);
    // Those of a conversation archived before are kept, to be matched if they changed.
    steps_.begin(digestSettings(), known_);
    RecordConversation& conversation = conversationFor(contactNumber);
    current_ = byNumber_[contactNumber];
    // A second conversation row of one number selects the same rows: the first made it.
    skipping_ = seen_[current_];
    seen_[current_] = true;
    if (skipping_)
        return;
    if (!known_) {
        conversation.title = contactTitle;
        // The pages link to the folder and the record names it in UTF-8: its name is made of
        // the title as they show it.
        std::string shown;
        platform::appendWellFormedUtf8(shown, contactTitle);
        conversation.folder = folderNames_.nameFor(shown, "");
        return;
    }
    if (conversation.title != contactTitle) {
        conversation.earlierTitles.push_back(conversation.title);
        conversation.title = contactTitle;
        titleChanged_ = true;
    }
}

// What shapes the record a conversation's steps give, besides the steps.
std::string ArchiveEdition::digestSettings() const {
    return std::to_string(record_.partSize) + "\n" + run_.selection.text;
}

// A conversation new to the archive is matched as it is read, so that its copies are made
// meanwhile; one archived before only once the digest of its steps shows that it changed.
void ArchiveEdition::take(const BlockEntry& entry) {
    if (skipping_)
        return;
    steps_.add(entry);
    if (!known_)
        storeStep(entry);
}

// A step of the store into the conversation's store entries, each matched with the record.
void ArchiveEdition::storeStep(const BlockEntry& entry) {
    if (entry.kind == BlockEntry::Kind::open) {
        ++storeBlock_;
        openTime_ = entry.milliseconds;
        return;
    }
    if (!entry.isEntry())
        return;
    StoreItem item;
    item.block = storeBlock_;
    RecordEntry& made = item.entry;
    made.contactNumber = entry.contactNumber;
    made.timestamp = entry.timeStamp;
    made.direction = entry.direction;
    made.group = entry.group;
    made.opensBlock = openTime_.has_value();
    made.utcMs = openTime_ ? openTime_ : lenientTime(entry.timeStamp);
    openTime_.reset();
    made.isAttachment = entry.kind == BlockEntry::Kind::attachment;
    if (made.isAttachment) {
        made.attachment.fileName = entry.text;
        made.attachment.serverId = entry.serverId;
    } else {
        made.text = entry.text;
    }
    store_.push_back(std::move(item));
    matchItem(store_.size() - 1, entry.downloaded);
}

// An entry of the store against the record: found where it was archived before, or given a
// new id; its file copied where the archive has no copy of it yet.
void ArchiveEdition::matchItem(std::size_t at, bool downloaded) {
    StoreItem& item = store_[at];
    RecordEntry& made = item.entry;
    item.record = index_ ? index_->take(made) : std::nullopt;
    if (!item.record)
        made.id = idOfNumber(record_.nextEntryNumber++);
    if (!made.isAttachment || !downloaded)
        return;
    if (item.record && entries_[*item.record].attachment.state == AttachmentState::downloaded) {
        keptCopies_.insert(copyKey(made.attachment.serverId, made.attachment.fileName));
        return;
    }
    const CopyLink link = copies_.linkFor(made.attachment.serverId, made.attachment.fileName);
    made.attachment.size = platform::fileSize(
        platform::attachmentPath(dbPath_, made.attachment.serverId, made.attachment.fileName));
    asked_.push_back({at, link.copy, link.path});
}

void ArchiveEdition::endConversation() {
    if (skipping_)
        return;
    RecordConversation& conversation = record_.conversations[current_];
    std::string digest = steps_.digest();
    if (known_ && !titleChanged_ && conversation.inStore && unchangedSince(conversation, digest)) {
        // As the last run left it: every file the store has downloaded has its copy.
        steps_.replay([this](const BlockEntry& step) {
            if (step.kind == BlockEntry::Kind::attachment && step.downloaded)
                keptCopies_.insert(copyKey(step.serverId, step.text));
        });
        handUnchanged(conversation);
        return;
    }
    if (known_) {
        entries_ =
            readRecordEntries(files_.pathOf(conversationFolder(conversation.folder) + entriesFile));
        index_.emplace(entries_);
        steps_.replay([this](const BlockEntry& step) { storeStep(step); });
    }
    // Each copy as it ended.
    copies_.finishPage();
    bool settled = true;
    for (const AskedCopy& asked : asked_) {
        RecordAttachment& attachment = store_[asked.item].entry.attachment;
        if (const CopyFailure* failure = copies_.failureOf(asked.copy)) {
            settled = false;
            attachment.size.reset();
            if (failure->failure != platform::FileCopyResult::Failure::gone) {
                attachment.state = AttachmentState::notCopied;
                attachment.reason = std::string(notCopiedReason(*failure));
            }
        } else if (const std::string* copied = copies_.digestOf(asked.copy)) {
            attachment.state = AttachmentState::downloaded;
            attachment.copy = asked.relativePath;
            attachment.sha256 = *copied;
        }
    }
    conversation.inStore = true;
    // A copy that failed is tried again by the next run, which must then merge the conversation.
    conversation.storeDigest =
        settled ? std::optional<std::string>(std::move(digest)) : std::nullopt;
    settle(conversation, std::move(entries_), store_, titleChanged_);
}

// Whether the store gave the conversation's steps as at the last run, which left the
// conversation settled; an interrupted update is completed by merging every conversation.
bool ArchiveEdition::unchangedSince(const RecordConversation& conversation,
                                    const std::string& digest) const {
    return !interrupted_ && conversation.storeDigest == digest;
}

// A conversation this run leaves as it is: its files listed and searched as they are.
void ArchiveEdition::handUnchanged(const RecordConversation& conversation) {
    run_.keptNotInStore += conversation.kept();
    Settled settled;
    settled.conversation = conversation;
    settled.unchanged = true;
    writer_.hand(std::move(settled));
}

std::string ArchiveEdition::lastSeen(const std::string& contactNumber,
                                     const std::optional<std::int64_t>& time) const {
    const std::optional<std::string> day =
        time ? std::optional<std::string>(settings_.clock.dateOf(*time)) : std::nullopt;
    for (auto run = record_.runs.rbegin(); run != record_.runs.rend(); ++run)
        if (!run->interrupted && ArchiveSelection::covered(run->selection, contactNumber, day))
            return run->at;
    return run_.at;
}

// The conversation's record after this run, and its files where they changed.
void ArchiveEdition::settle(RecordConversation& conversation, std::vector<RecordEntry> entries,
                            std::vector<StoreItem>& store, bool rewrite) {
    MergeRules rules;
    rules.partSize = record_.partSize;
    rules.runAt = run_.at;
    const bool chosen = selection_.chooses(conversation.contactNumber);
    rules.inScope = [this, chosen](const std::optional<std::int64_t>& time) {
        return chosen && selection_.chooses(time, settings_.clock);
    };
    rules.lastSeen = [this, &conversation](const std::optional<std::int64_t>& time) {
        return lastSeen(conversation.contactNumber, time);
    };
    const std::size_t parts = conversation.parts.size();
    MergedConversation merged = mergeConversation(std::move(entries), parts, store, rules);
    // The storage of a few thousand entries is kept for the next conversation; that of a long
    // one is given back, lest it stay taken for the rest of the run.
    if (store.capacity() > 4096)
        std::vector<StoreItem>().swap(store);
    store.clear();
    run_.added += merged.added;
    if (interrupted_)
        for (const RecordEntry& entry : merged.entries)
            if (entry.firstArchived == *interrupted_)
                ++record_.runs.back().added;
    conversation.parts = merged.parts;
    // A conversation without an entry still has its one part.
    if (conversation.parts.empty())
        conversation.parts.emplace_back();
    run_.keptNotInStore += conversation.kept();
    merged.partChanged.resize(conversation.parts.size(), false);
    // Its files are written on the writing thread while the next conversation is read.
    writer_.hand(Settled{conversation, std::move(merged.entries), std::move(merged.partChanged),
                         rewrite || interrupted_.has_value(), merged.changed});
}

// On the writing thread, a conversation after another: its files where they changed, its
// files in the checksums, its entries for the search.
void ArchiveEdition::write(Settled& settled) {
    const RecordConversation& conversation = settled.conversation;
    if (settled.unchanged) {
        listUnchanged(conversation);
        return;
    }
    const bool fresh =
        !platform::fileExists(files_.pathOf(conversationFolder(conversation.folder) + entriesFile));
    if (fresh || settled.allParts)
        std::fill(settled.partChanged.begin(), settled.partChanged.end(), true);
    if (fresh || settled.allParts || settled.changed)
        writeConversation(conversation, settled.entries, settled.partChanged);
    listConversation(conversation, settled.entries);
    if (settings_.search)
        addToSearch(search_, static_cast<std::int32_t>(shown_.size()), settled.entries,
                    settings_.clock);
    shown_.push_back(shownOf(conversation));
}

void ArchiveEdition::writeConversation(const RecordConversation& conversation,
                                       const std::vector<RecordEntry>& entries,
                                       const std::vector<bool>& partChanged) {
    const std::string folder = conversationFolder(conversation.folder);
    platform::createFolders(files_.pathOf(folder));
    platform::removeStaleStagedFiles(files_.pathOf(folder));
    const std::vector<std::size_t> starts = partStarts(entries, conversation.parts.size());
    for (std::size_t part = 1; part <= conversation.parts.size(); ++part) {
        if (!partChanged[part - 1])
            continue;
        const PageLines page = partPage(conversation, static_cast<std::int32_t>(part), entries,
                                        starts[part - 1], starts[part], context_);
        files_.write(folder + partFileName(static_cast<std::int32_t>(part)), encoded(page));
    }
    files_.write(folder + partListFileName, encoded(partListPage(conversation, context_)));
    // The record last: until it is in place, the conversation is as it was before the run.
    std::string lines;
    for (const RecordEntry& entry : entries)
        appendEntryLine(lines, entry, settings_.clock);
    files_.write(folder + entriesFile, lines);
}

// Every file of the conversation into the checksums, with the digest it has now.
void ArchiveEdition::listConversation(const RecordConversation& conversation,
                                      const std::vector<RecordEntry>& entries) {
    listFiles(conversation);
    listCopies(entries);
}

// The conversation's own files: its parts, its list of parts and its record.
void ArchiveEdition::listFiles(const RecordConversation& conversation) {
    const std::string folder = conversationFolder(conversation.folder);
    for (std::size_t part = 1; part <= conversation.parts.size(); ++part)
        files_.list(folder + partFileName(static_cast<std::int32_t>(part)));
    files_.list(folder + partListFileName);
    files_.list(folder + entriesFile);
}

// The copies its entries link to.
void ArchiveEdition::listCopies(const std::vector<RecordEntry>& entries) {
    for (const RecordEntry& entry : entries) {
        const RecordAttachment& attachment = entry.attachment;
        if (entry.isAttachment && attachment.copy && attachment.sha256)
            files_.listCopy(*attachment.copy, *attachment.sha256);
    }
}

// A conversation as the last run left it: its files listed with the digests of the last list,
// and searched as the last search data has it; its record read only where those do not hold it.
void ArchiveEdition::listUnchanged(const RecordConversation& conversation) {
    listFiles(conversation);
    const std::string folder = conversationFolder(conversation.folder);
    const auto place = static_cast<std::int32_t>(shown_.size());
    const bool copiesListed = files_.listLastCopiesOf(conversation.folder);
    const bool searched =
        !settings_.search || (copiesListed && lastSearch_ &&
                              lastSearch_->replay(handoverLinkTarget(folder), place, search_));
    if (!copiesListed || !searched) {
        const std::vector<RecordEntry> entries =
            readRecordEntries(files_.pathOf(folder + entriesFile));
        if (!copiesListed)
            listCopies(entries);
        if (!searched)
            addToSearch(search_, place, entries, settings_.clock);
    }
    shown_.push_back(shownOf(conversation));
}

// What the about page says of the archive as its record holds it now.
ArchiveDescription ArchiveEdition::describe() const {
    ArchiveDescription description;
    description.madeAt = madeAt_;
    description.program = settings_.program;
    description.storeFile = settings_.storeFile;
    description.storeSize = run_.storeSize;
    description.storeDigest = run_.storeSha256;
    description.zone = settings_.clock.zoneLabel();
    description.conversations = static_cast<std::int64_t>(record_.conversations.size());
    for (const RecordConversation& conversation : record_.conversations) {
        description.messages += conversation.entries() - conversation.attachments();
        description.attachments += conversation.attachments();
        description.kept += conversation.kept();
        if (!conversation.inStore)
            ++description.conversationsGone;
    }
    const CopyTotals& copies = copies_.totals();
    description.filesCopied = copies.filesCopied;
    description.bytesCopied = copies.bytesCopied;
    description.upToDate = copies.upToDate;
    description.notCopied = copies.failed;
    description.partSize = record_.partSize;
    description.selection = selection_.text();
    description.search = settings_.search;
    description.runs = &record_.runs;
    return description;
}

void ArchiveEdition::finish() {
    beginUpdate();
    // The conversations of the record that the store no longer has: what this run could have
    // found of them is kept, marked.
    for (std::size_t at = 0; at < record_.conversations.size(); ++at) {
        if (seen_[at])
            continue;
        RecordConversation& conversation = record_.conversations[at];
        const bool chosen = selection_.chooses(conversation.contactNumber);
        // A run that does not look at the conversation leaves it as it is; one that finds it
        // gone as the last run did, too.
        std::string digest;
        if (chosen) {
            steps_.begin(digestSettings(), false);
            digest = steps_.digest();
        }
        if (!chosen ? !interrupted_
                    : !conversation.inStore && unchangedSince(conversation, digest)) {
            handUnchanged(conversation);
            continue;
        }
        std::vector<RecordEntry> entries =
            readRecordEntries(files_.pathOf(conversationFolder(conversation.folder) + entriesFile));
        if (chosen) {
            conversation.inStore = false;
            conversation.storeDigest = std::move(digest);
        }
        std::vector<StoreItem> none;
        settle(conversation, std::move(entries), none, false);
    }
    writer_.finish();
    copies_.addUpToDate(static_cast<std::int64_t>(keptCopies_.size()));
    run_.storeSize = platform::fileSize(settings_.storeFile);
    run_.storeSha256 = storeDigest_.valid() ? storeDigest_.get() : std::string();
    record_.runs.push_back(run_);

    const ArchiveDescription description = describe();
    files_.writeListed("stil.css", archiveStyleSheet());
    files_.writeListed("arkiv.js", archiveScript());
    files_.writeListed("logo.png", decodedBase64(logoPngBase64));
    if (settings_.search) {
        search_.finish(shown_, settings_.clock.utc);
        files_.writeListed("sok.js", archiveSearchScript());
        files_.writeListed("sok.htm", encoded(searchPage(madeAt_, settings_.program,
                                                         settings_.clock.zoneLabel())));
    }
    files_.writeListed("index.htm", encoded(overviewPage(shown_, settings_.clock, madeAt_,
                                                         settings_.program, settings_.search)));
    files_.writeListed("om-arkivet.htm", encoded(aboutPage(description)));
    files_.writeListed("skjema/arkiv.schema.json", archiveRecordSchema());
    files_.writeListed("skjema/melding.schema.json", archiveEntrySchema());
    files_.writeListed(recordFile, archiveRecordText(record_, settings_.clock));
    files_.finishList();
    platform::removeFile(files_.pathOf(updateMark));
}

} // namespace palvo
