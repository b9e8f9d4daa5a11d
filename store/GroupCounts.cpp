#include "store/GroupCounts.h"

#include <functional>

namespace palvo {

namespace {

constexpr std::size_t firstSlots = 16;

std::size_t hashOf(std::string_view key) noexcept {
    return std::hash<std::string_view>{}(key);
}

// The hash's upper bits, apart from those that choose the slot.
std::uint32_t checkOf(std::size_t hash) noexcept {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(hash) >> 32);
}

} // namespace

// The key's slot, or the free slot where it would go: linear probing from its hash.
std::size_t GroupCounts::slotOf(std::size_t hash, std::string_view key) const noexcept {
    const std::size_t mask = slots_.size() - 1;
    const std::uint32_t check = checkOf(hash);
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.offset == unused || (slot.check == check && keyOf(slot) == key))
            return at;
    }
}

void GroupCounts::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.empty() ? firstSlots : old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    // Counted anew: a table moved from holds no slots, whatever it counted.
    used_ = 0;
    for (const Slot& slot : old) {
        if (slot.offset == unused)
            continue;
        ++used_;
        std::size_t at = hashOf(keyOf(slot)) & mask;
        while (slots_[at].offset != unused)
            at = (at + 1) & mask;
        slots_[at] = slot;
    }
}

std::int64_t& GroupCounts::operator[](std::string_view key) {
    if (slots_.empty() || (used_ + 1) * 4 > slots_.size() * 3)
        grow();
    const std::size_t hash = hashOf(key);
    Slot& slot = slots_[slotOf(hash, key)];
    if (slot.offset == unused) {
        slot = {keys_.size(), 0, static_cast<std::uint32_t>(key.size()), checkOf(hash)};
        keys_.append(key);
        ++used_;
    }
    return slot.count;
}

std::int64_t GroupCounts::countOf(std::string_view key) const noexcept {
    if (slots_.empty())
        return 0;
    const Slot& slot = slots_[slotOf(hashOf(key), key)];
    return slot.offset == unused ? 0 : slot.count;
}

void GroupCounts::clear() noexcept {
    slots_.clear();
    used_ = 0;
    keys_.clear();
}

} // namespace palvo
