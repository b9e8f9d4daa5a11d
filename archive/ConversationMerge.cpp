#include "archive/ConversationMerge.h"

#include <algorithm>
#include <string_view>

namespace palvo {

namespace {

std::size_t identityHash(const RecordEntry& entry) {
    const std::hash<std::string_view> hash;
    std::size_t value = hash(entry.contactNumber);
    const auto mix = [&value, &hash](std::string_view text) {
        value = (value * 1099511628211u) ^ hash(text);
    };
    mix(entry.timestamp);
    mix(entry.group);
    mix(entry.isAttachment ? entry.attachment.fileName : entry.text);
    mix(entry.attachment.serverId);
    return value ^ static_cast<std::size_t>(entry.direction) ^
           (entry.isAttachment ? std::size_t{1} << 40 : 0);
}

// A box of the record: where its entries lie in page order and the time it shows.
struct Box {
    std::size_t first;
    std::size_t end;
    std::int32_t part;
    std::optional<std::int64_t> time;
};

std::vector<Box> boxesOf(const std::vector<RecordEntry>& entries) {
    std::vector<Box> boxes;
    for (std::size_t at = 0; at < entries.size(); ++at) {
        const RecordEntry& entry = entries[at];
        if (boxes.empty() || entries[boxes.back().first].block != entry.block ||
            boxes.back().part != entry.part)
            boxes.push_back({at, at, entry.part, std::nullopt});
        boxes.back().end = at + 1;
        if (entry.opensBlock && !boxes.back().time)
            boxes.back().time = entry.utcMs;
    }
    return boxes;
}

// The new entries that go in at one place between the record's entries: first those that
// continue the box before, then whole new boxes, then those that begin the box after.
struct Insertions {
    std::vector<std::size_t> afterPrevious;
    std::vector<std::size_t> boxes;
    std::vector<std::size_t> beforeNext;
};

} // namespace

bool sameIdentity(const RecordEntry& a, const RecordEntry& b) {
    return a.contactNumber == b.contactNumber && a.timestamp == b.timestamp &&
           a.direction == b.direction && a.group == b.group && a.isAttachment == b.isAttachment &&
           (a.isAttachment ? a.attachment.fileName == b.attachment.fileName &&
                                 a.attachment.serverId == b.attachment.serverId
                           : a.text == b.text);
}

IdentityIndex::IdentityIndex(const std::vector<RecordEntry>& entries)
    : entries_(entries), taken_(entries.size(), false) {
    for (std::size_t at = 0; at < entries.size(); ++at)
        byHash_[identityHash(entries[at])].push_back(at);
}

std::optional<std::size_t> IdentityIndex::take(const RecordEntry& entry) {
    const auto candidates = byHash_.find(identityHash(entry));
    if (candidates == byHash_.end())
        return std::nullopt;
    for (const std::size_t at : candidates->second)
        if (!taken_[at] && sameIdentity(entries_[at], entry)) {
            taken_[at] = true;
            return at;
        }
    return std::nullopt;
}

std::vector<RecordPart> partsOf(const std::vector<RecordEntry>& entries) {
    std::vector<RecordPart> parts;
    for (const RecordEntry& entry : entries) {
        if (parts.size() < static_cast<std::size_t>(entry.part))
            parts.resize(static_cast<std::size_t>(entry.part));
        RecordPart& part = parts[static_cast<std::size_t>(entry.part - 1)];
        ++part.entries;
        if (entry.isAttachment)
            ++part.attachments;
        if (!entry.inStore)
            ++part.kept;
    }
    for (const Box& box : boxesOf(entries)) {
        if (!box.time)
            continue;
        RecordPart& part = parts[static_cast<std::size_t>(box.part - 1)];
        if (!part.first)
            part.first = box.time;
        part.last = box.time;
    }
    return parts;
}

MergedConversation mergeConversation(std::vector<RecordEntry> record, std::size_t parts,
                                     std::vector<StoreItem>& store, const MergeRules& rules) {
    MergedConversation merged;
    std::vector<bool> changed(parts, false);
    const auto change = [&changed](std::int32_t part) {
        changed[static_cast<std::size_t>(part - 1)] = true;
    };

    // What the store still has, and what it lost since.
    std::vector<bool> found(record.size(), false);
    for (const StoreItem& item : store) {
        if (!item.record)
            continue;
        found[*item.record] = true;
        RecordEntry& entry = record[*item.record];
        const bool back = !entry.inStore;
        // A file downloaded since gets its copy; one the client deleted keeps the copy it had.
        const bool copied = entry.isAttachment &&
                            entry.attachment.state != AttachmentState::downloaded &&
                            item.entry.attachment.state == AttachmentState::downloaded;
        if (back) {
            entry.inStore = true;
            entry.lastSeenInStore.reset();
        }
        if (copied)
            entry.attachment = item.entry.attachment;
        if (back || copied)
            change(entry.part);
    }
    const std::vector<Box> boxes = boxesOf(record);
    for (const Box& box : boxes) {
        if (!rules.inScope(box.time))
            continue;
        for (std::size_t at = box.first; at < box.end; ++at) {
            RecordEntry& entry = record[at];
            if (found[at] || !entry.inStore)
                continue;
            entry.inStore = false;
            entry.lastSeenInStore = rules.lastSeen(box.time);
            ++merged.newlyKept;
            change(entry.part);
        }
    }

    // Where the new entries go: into the box of an entry of theirs that was archived before,
    // else as boxes of their own.
    std::vector<Insertions> at(record.size() + 1);
    std::vector<std::vector<std::size_t>> tail; // new boxes after the last part, in order
    std::int32_t lastPart = static_cast<std::int32_t>(parts);
    std::int32_t lastPartEntries = 0;
    for (const RecordEntry& entry : record)
        if (entry.part == lastPart)
            ++lastPartEntries;
    std::vector<std::size_t> boxOf(record.size());
    for (std::size_t box = 0; box < boxes.size(); ++box)
        for (std::size_t entry = boxes[box].first; entry < boxes[box].end; ++entry)
            boxOf[entry] = box;

    for (std::size_t first = 0; first < store.size();) {
        std::size_t end = first;
        std::optional<std::size_t> host; // an entry of the box archived before
        while (end < store.size() && store[end].block == store[first].block) {
            if (store[end].record && !host)
                host = store[end].record;
            ++end;
        }
        if (host) {
            const RecordEntry& hostEntry = record[*host];
            std::optional<std::size_t> previous; // the archived entry before, in this box
            for (std::size_t item = first; item < end; ++item) {
                if (store[item].record) {
                    previous = store[item].record;
                    continue;
                }
                StoreItem& joining = store[item];
                joining.entry.part = hostEntry.part;
                joining.entry.block = hostEntry.block;
                joining.entry.opensBlock = false;
                if (previous)
                    at[*previous + 1].afterPrevious.push_back(item);
                else
                    at[boxes[boxOf[*host]].first].beforeNext.push_back(item);
                change(hostEntry.part);
            }
        } else if (first < end) {
            const RecordEntry& opening = store[first].entry;
            const bool dated = opening.opensBlock && opening.utcMs.has_value();
            const std::int64_t time = dated ? *opening.utcMs : 0;
            for (std::size_t item = first; item < end; ++item)
                store[item].entry.block = store[first].entry.id;
            // The last box of the record that shows an earlier or equal time; none before the
            // first.
            std::optional<std::size_t> before;
            bool later = false; // a box of the record shows a later time
            if (dated)
                for (std::size_t box = 0; box < boxes.size(); ++box) {
                    if (!boxes[box].time)
                        continue;
                    if (*boxes[box].time <= time)
                        before = box;
                    else
                        later = true;
                }
            if (!dated || !later) {
                tail.emplace_back();
                for (std::size_t item = first; item < end; ++item)
                    tail.back().push_back(item);
            } else {
                // Inside the record's time: in time order, in the part of the box before it.
                const std::size_t slot = before ? boxes[*before].end : 0;
                const std::int32_t part = before ? boxes[*before].part : boxes.front().part;
                for (std::size_t item = first; item < end; ++item) {
                    store[item].entry.part = part;
                    at[slot].boxes.push_back(item);
                }
                change(part);
                if (part == lastPart)
                    lastPartEntries += static_cast<std::int32_t>(end - first);
            }
        }
        first = end;
    }

    // New boxes after the record's: into the last part while it holds fewer than the part
    // size, then into new parts.
    for (const std::vector<std::size_t>& box : tail) {
        if (lastPart == 0 || lastPartEntries >= rules.partSize) {
            ++lastPart;
            lastPartEntries = 0;
            changed.push_back(false);
        }
        for (const std::size_t item : box)
            store[item].entry.part = lastPart;
        lastPartEntries += static_cast<std::int32_t>(box.size());
        change(lastPart);
    }

    for (StoreItem& item : store)
        if (!item.record) {
            item.entry.firstArchived = rules.runAt;
            ++merged.added;
        }
    const auto emit = [&merged, &store](const std::vector<std::size_t>& items) {
        for (const std::size_t item : items)
            merged.entries.push_back(std::move(store[item].entry));
    };
    merged.entries.reserve(record.size() + static_cast<std::size_t>(merged.added));
    for (std::size_t slot = 0; slot <= record.size(); ++slot) {
        emit(at[slot].afterPrevious);
        emit(at[slot].boxes);
        emit(at[slot].beforeNext);
        if (slot < record.size())
            merged.entries.push_back(std::move(record[slot]));
    }
    for (const std::vector<std::size_t>& box : tail)
        emit(box);

    merged.changed = std::find(changed.begin(), changed.end(), true) != changed.end();
    // The last part links to the parts after it once there are some, and shows what changed
    // in the conversation.
    if (merged.changed) {
        if (parts > 0 && changed.size() > parts)
            changed[parts - 1] = true;
        changed.back() = true;
    }
    merged.partChanged = std::move(changed);
    merged.parts = partsOf(merged.entries);
    return merged;
}

} // namespace palvo
