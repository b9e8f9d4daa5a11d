/*
 * Writes a conversation's steps as one run of bytes in pending_ and hashes it into a short text to
 * compare. begin() must come first, then add() for each step, then finish(). Full pieces go to the
 * hash as they fill, which bounds the memory held.
 */
#include "archive/StepsDigest.h"

#include <charconv>

namespace palvo {

namespace {

constexpr std::size_t pieceBytes = 64 * 1024;

} // namespace

void StepsDigest::begin(std::string_view settings) {
    pending_.clear();
    hash_.finish();
    field(settings);
}

// Each field with its length first, so that no two lists of fields read alike.
void StepsDigest::field(std::string_view bytes) {
    number(static_cast<std::int64_t>(bytes.size()));
    pending_ += bytes;
}

void StepsDigest::number(std::int64_t value) {
    // The closing colon parts neighbours: 1 then 23 gives "1:23:", 12 then 3 gives "12:3:". The
    // longest 64-bit value takes 20 characters.
    char digits[24];
    pending_.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    pending_ += ':';
}

void StepsDigest::add(const BlockEntry& step) {
    pending_ += static_cast<char>('0' + static_cast<int>(step.kind));
    number(step.direction);
    if (step.kind == BlockEntry::Kind::open)
        number(step.milliseconds);
    if (step.isEntry()) {
        field(step.contactNumber);
        field(step.timeStamp);
        field(step.group);
        field(step.text);
        field(step.serverId);
        pending_ += step.downloaded ? 'd' : 's';
    }
    if (pending_.size() >= pieceBytes) {
        hash_.update(pending_);
        pending_.clear();
    }
}

std::string StepsDigest::finish() {
    hash_.update(pending_);
    pending_.clear();
    return hexOf(hash_.finish());
}

} // namespace palvo
