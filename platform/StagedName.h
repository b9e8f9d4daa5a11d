// The names of the program's temporary files beside what it writes, ".palvo-<pid>-<n>.tmp",
// on every system: made by one rule, so that a later run knows whose one it finds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvo::platform {

// The n-th name a process tries in a folder.
std::string stagedName(std::uint32_t process, unsigned attempt);

// The process whose name it is, if the name is one of these.
std::optional<std::uint32_t> stagedNameOwner(std::string_view name);

// How often a process tries another name while the one it tried is taken.
constexpr unsigned stagedNameAttempts = 1000;

} // namespace palvo::platform
