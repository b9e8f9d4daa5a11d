/*
 * Converts between entry numbers and ids, and derives a conversation's totals and time span from
 * its parts on each call, so no separate total has to be kept in step.
 */
#include "archive/ArchiveRecord.h"

#include <charconv>

namespace palvo {

std::string idOfNumber(std::int64_t number) {
    std::string id = "m";
    id += std::to_string(number);
    return id;
}

// The first character is skipped unchecked: "m17" gives 17. An id without digits after it, or with
// a number too large, gives 0, which lies below the first entry number, 1.
std::int64_t numberOfId(const std::string& id) {
    std::int64_t number = 0;
    if (id.size() > 1)
        std::from_chars(id.data() + 1, id.data() + id.size(), number);
    return number;
}

namespace {

template <typename Count>
std::int64_t sumOf(const std::vector<RecordPart>& parts, Count count) {
    std::int64_t sum = 0;
    for (const RecordPart& part : parts)
        sum += count(part);
    return sum;
}

} // namespace

std::int64_t RecordConversation::entries() const {
    return sumOf(parts, [](const RecordPart& part) { return part.entries; });
}

std::int64_t RecordConversation::attachments() const {
    return sumOf(parts, [](const RecordPart& part) { return part.attachments; });
}

std::int64_t RecordConversation::kept() const {
    return sumOf(parts, [](const RecordPart& part) { return part.kept; });
}

// Takes the first dated part, not the smallest time, so it relies on the order of the parts.
std::optional<std::int64_t> RecordConversation::first() const {
    for (const RecordPart& part : parts)
        if (part.first)
            return part.first;
    return std::nullopt;
}

std::optional<std::int64_t> RecordConversation::last() const {
    for (auto part = parts.rbegin(); part != parts.rend(); ++part)
        if (part->last)
            return part->last;
    return std::nullopt;
}

} // namespace palvo
