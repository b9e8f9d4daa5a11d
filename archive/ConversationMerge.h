// What a conversation's record becomes after a run: the entries it held, each found again in
// the store or kept without it, and the store's new entries placed where they belong. An entry
// never moves: a new one joins its box, an earlier part in time order, or the last part and the
// parts after it.
#pragma once

#include "archive/ArchiveRecord.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace palvo {

// Whether two entries are made from equal columns: then they are the same entry.
bool sameIdentity(const RecordEntry& a, const RecordEntry& b);

// The entries of a record found again, one for each equal entry of the store (two equal rows
// are two entries).
class IdentityIndex {
public:
    explicit IdentityIndex(const std::vector<RecordEntry>& entries);

    // The first entry of the record with this identity that was not found yet, if any.
    std::optional<std::size_t> take(const RecordEntry& entry);

private:
    const std::vector<RecordEntry>& entries_;
    std::unordered_map<std::size_t, std::vector<std::size_t>> byHash_; // in page order
    std::vector<bool> taken_;
};

// An entry of the store as this run read it, in the stream's order.
struct StoreItem {
    RecordEntry entry;                 // its id given; its part and block are the merge's to set
    std::size_t block = 0;             // its box in the store, counted from 0 in the stream's order
    std::optional<std::size_t> record; // the record's entry it is, where it was archived before
};

struct MergeRules {
    std::int32_t partSize = 1000;
    std::string runAt; // the time of this run
    // Whether a box of the record with this time (none: undated) is one this run could have
    // found in the store: a narrower run keeps what it does not look at as it was.
    std::function<bool(const std::optional<std::int64_t>& time)> inScope;
    // For an entry the store has lost: the time of the last run that found it.
    std::function<std::string(const std::optional<std::int64_t>& time)> lastSeen;
};

struct MergedConversation {
    std::vector<RecordEntry> entries; // in page order
    std::vector<RecordPart> parts;
    std::vector<bool> partChanged; // by part, from 0: its page must be written
    std::int64_t added = 0;
    std::int64_t newlyKept = 0; // found no more in this run
    bool changed = false;       // in any way: its record must be written
};

// The record's entries (in page order, over `parts` parts) after this run found the store's;
// the store's entries are taken out of their items, whose storage is the caller's to use again.
MergedConversation mergeConversation(std::vector<RecordEntry> record, std::size_t parts,
                                     std::vector<StoreItem>& store, const MergeRules& rules);

// The parts' counts and times from entries in page order.
std::vector<RecordPart> partsOf(const std::vector<RecordEntry>& entries);

} // namespace palvo
