/*
 * Packs steps into bytes_ in a compact binary form that serves both as input to the hash and as
 * the source for replay(). begin() writes the settings, add() appends steps, and digest() closes
 * the hash. With kept set, the bytes stay whole until the next begin(); otherwise they are dropped
 * as they are hashed, and replay() gives nothing.
 */
#include "archive/StoreSteps.h"

#include <cstdint>
#include <cstring>

namespace palvo {

namespace {

// A long conversation's bytes are given back rather than kept for the rest of the run.
constexpr std::size_t keptCapacity = std::size_t{1} << 20;
// Steps not kept are hashed in pieces of this size.
constexpr std::size_t hashedPiece = std::size_t{64} << 10;

template <typename Number>
void appendNumber(std::string& bytes, Number value) {
    // The value's bytes go in as they lie in memory, so the digest depends on the machine's byte
    // order and on the width of Number.
    char raw[sizeof value];
    std::memcpy(raw, &value, sizeof value);
    bytes.append(raw, sizeof value);
}

// Each text with its length first, so that no two lists of steps read alike.
void appendText(std::string& bytes, std::string_view text) {
    appendNumber(bytes, static_cast<std::uint32_t>(text.size()));
    bytes += text;
}

class StepReader {
public:
    explicit StepReader(std::string_view bytes) : bytes_(bytes) {}

    bool atEnd() const { return at_ == bytes_.size(); }

    template <typename Number>
    Number number() {
        // Numbers follow texts of arbitrary length and may lie unaligned, so they are copied out
        // rather than read through a cast pointer.
        Number value;
        std::memcpy(&value, bytes_.data() + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

    std::string_view text() {
        const auto size = number<std::uint32_t>();
        const std::string_view text = bytes_.substr(at_, size);
        at_ += size;
        return text;
    }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

} // namespace

void StoreSteps::begin(std::string_view settings, bool kept) {
    // clear() keeps the capacity; swapping with a temporary gives the memory back.
    if (bytes_.capacity() > keptCapacity)
        std::string().swap(bytes_);
    bytes_.clear();
    hash_.finish();
    kept_ = kept;
    appendText(bytes_, settings);
    // The settings belong to the digest but are no step, so replay() starts behind them.
    stepsBegin_ = bytes_.size();
}

void StoreSteps::add(const BlockEntry& step) {
    bytes_ += static_cast<char>(step.kind);
    appendNumber(bytes_, step.direction);
    if (step.kind == BlockEntry::Kind::open)
        appendNumber(bytes_, step.milliseconds);
    if (step.isEntry()) {
        appendText(bytes_, step.contactNumber);
        appendText(bytes_, step.timeStamp);
        appendText(bytes_, step.group);
        appendText(bytes_, step.text);
        appendText(bytes_, step.serverId);
        bytes_ += step.downloaded ? 'd' : 's';
    }
    if (!kept_ && bytes_.size() >= hashedPiece) {
        hash_.update(bytes_);
        bytes_.clear();
    }
}

std::string StoreSteps::digest() {
    hash_.update(bytes_);
    if (!kept_)
        bytes_.clear();
    return hexOf(hash_.finish());
}

void StoreSteps::replay(const std::function<void(const BlockEntry&)>& take) const {
    if (!kept_)
        return;
    StepReader reader(std::string_view(bytes_).substr(stepsBegin_));
    while (!reader.atEnd()) {
        BlockEntry step;
        // Fields must be read in the order and widths that add() wrote, since the bytes carry no
        // tags.
        step.kind = static_cast<BlockEntry::Kind>(reader.number<char>());
        step.direction = reader.number<std::int32_t>();
        if (step.kind == BlockEntry::Kind::open)
            step.milliseconds = reader.number<std::int64_t>();
        if (step.isEntry()) {
            step.contactNumber = reader.text();
            step.timeStamp = reader.text();
            step.group = reader.text();
            step.text = reader.text();
            step.serverId = reader.text();
            step.downloaded = reader.number<char>() == 'd';
        }
        take(step);
    }
}

} // namespace palvo
