// The rows of each attachment group of a contact, by the group's key: the keys one after
// another in one text and a table of slots into it, so that a look-up costs a probe or two
// rather than a walk through nodes and keys of their own, however many groups a history holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class GroupCounts {
public:
    // The key's count, a new key's at 0. Valid until the next key is added.
    std::int64_t& operator[](std::string_view key);
    // The key's count; 0 for a key that has none.
    std::int64_t countOf(std::string_view key) const noexcept;

    void clear() noexcept;

private:
    static constexpr std::size_t unused = SIZE_MAX;
    // 24 bytes: a key's text is never longer than the engine's longest value (2^31 - 1 bytes).
    struct Slot {
        std::size_t offset = unused; // of the key in keys_
        std::int64_t count = 0;
        std::uint32_t size = 0;
        std::uint32_t check = 0; // the hash's upper bits, which tell most other keys apart
    };

    std::string_view keyOf(const Slot& slot) const noexcept {
        return std::string_view(keys_).substr(slot.offset, slot.size);
    }
    std::size_t slotOf(std::size_t hash, std::string_view key) const noexcept;
    void grow();

    std::vector<Slot> slots_; // none, or a power of two, at most three quarters of them used
    std::size_t used_ = 0;
    std::string keys_;
};

} // namespace palvo
