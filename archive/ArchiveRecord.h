// The archive's record, its memory between runs: every entry it ever archived with its place,
// every conversation and every run. The pages, the overview and the search are made from it;
// it is kept as arkiv.json and one meldinger.jsonl per conversation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo {

// An entry's id from its number, "m17", and back; the numbers are the archive's own, never
// given twice.
std::string idOfNumber(std::int64_t number);
std::int64_t numberOfId(const std::string& id);

// What became of an attachment entry's file.
enum class AttachmentState { downloaded, onServer, notCopied };

struct RecordAttachment {
    std::string fileName;
    std::string serverId;
    AttachmentState state = AttachmentState::onServer;
    std::optional<std::string> copy; // its copy's path in the archive, "vedlegg/<id>/<name>"
    std::optional<std::uint64_t> size;
    std::optional<std::string> sha256;
    std::optional<std::string> reason; // why it was not copied

    friend bool operator==(const RecordAttachment&, const RecordAttachment&) = default;
};

// One entry of a conversation: a text paragraph or an attachment entry.
struct RecordEntry {
    std::string id; // its anchor, "m<number>", unique in the archive and never reused
    std::int32_t part = 1;
    std::string block;       // shared by the entries of one box: the id of its first entry
    bool opensBlock = false; // the box's first entry, whose time the box shows
    // The columns the entry is made from, as read: they are its identity.
    std::string contactNumber;
    std::string timestamp;
    std::int32_t direction = 0;
    std::string group;
    bool isAttachment = false;
    std::string text; // a text entry's Payload
    RecordAttachment attachment;
    // The time stamp as milliseconds since 1970 UTC, where it is a valid one.
    std::optional<std::int64_t> utcMs;
    bool inStore = true;
    std::string firstArchived;                  // the time of the run that added it
    std::optional<std::string> lastSeenInStore; // a kept entry's last run that found it

    friend bool operator==(const RecordEntry&, const RecordEntry&) = default;
};

// What a part of a conversation holds.
struct RecordPart {
    std::int32_t entries = 0;
    std::int32_t attachments = 0;
    std::int32_t kept = 0;             // entries the store no longer has
    std::optional<std::int64_t> first; // the times of its first and last dated box
    std::optional<std::int64_t> last;

    friend bool operator==(const RecordPart&, const RecordPart&) = default;
};

struct RecordConversation {
    std::string contactNumber;
    std::string title;
    std::vector<std::string> earlierTitles;
    std::string folder; // under samtaler/, kept for the life of the archive
    bool inStore = true;
    // The digest of the steps the store gave for it at the last run, where that run settled
    // all of them (every copy made): the next run with the same steps leaves it as it is.
    std::optional<std::string> storeDigest;
    std::vector<RecordPart> parts;

    std::int64_t entries() const;
    std::int64_t attachments() const;
    std::int64_t kept() const;
    std::optional<std::int64_t> first() const;
    std::optional<std::int64_t> last() const;
};

// A run's choice of what to add: conversations by number (none: all) and days, both included.
struct RecordSelection {
    std::string text; // in words, as the about page shows it
    std::vector<std::string> conversations;
    std::optional<std::string> since;
    std::optional<std::string> until;
};

struct RecordRun {
    std::string at; // ISO 8601 with its offset
    std::string program;
    std::string storePath;
    std::optional<std::uint64_t> storeSize;
    std::string storeSha256; // or why the store could not be read
    RecordSelection selection;
    std::int64_t added = 0;
    std::int64_t keptNotInStore = 0;
    bool interrupted = false; // ended before it was complete; the next run completed it
};

struct ArchiveRecord {
    static constexpr std::int32_t formatVersion = 1;

    std::string timeZone; // an IANA name, or "UTC"
    std::int32_t partSize = 1000;
    std::int64_t nextEntryNumber = 1;
    std::vector<RecordRun> runs; // oldest first
    std::vector<RecordConversation> conversations;
};

} // namespace palvo
