/*
 * Formats a process number and an attempt into a file name and reads the process number back, both
 * around one prefix and suffix.
 */
#include "platform/StagedName.h"

#include <charconv>

namespace palvo::platform {

namespace {

constexpr std::string_view prefix = ".palvo-";
constexpr std::string_view suffix = ".tmp";

// Nine digits stay below 2^32, so the conversion to a 32-bit owner cannot overflow.
bool allDigits(std::string_view digits) {
    return !digits.empty() && digits.size() <= 9 &&
           digits.find_first_not_of("0123456789") == std::string_view::npos;
}

} // namespace

std::string stagedName(std::uint32_t process, unsigned attempt) {
    std::string name(prefix);
    name += std::to_string(process);
    name += '-';
    name += std::to_string(attempt);
    name += suffix;
    return name;
}

std::optional<std::uint32_t> stagedNameOwner(std::string_view name) {
    if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return std::nullopt;
    // ".palvo-12-3.tmp" leaves "12-3"; the length test above keeps this subtraction from wrapping.
    name = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
    const std::size_t dash = name.find('-');
    // Splitting at the first dash rejects "1-2-3", as "2-3" is not all digits.
    if (dash == std::string_view::npos || !allDigits(name.substr(0, dash)) ||
        !allDigits(name.substr(dash + 1)))
        return std::nullopt;
    std::uint32_t owner = 0;
    std::from_chars(name.data(), name.data() + dash, owner);
    if (owner == 0)
        return std::nullopt;
    return owner;
}

} // namespace palvo::platform
