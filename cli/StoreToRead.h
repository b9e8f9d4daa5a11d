// Which store palvo-export reads when none is given, and the command's words when there is none
// or it does not open.
#pragma once

#include <optional>
#include <string>

namespace palvo::cli {

// The store file the window finds at start: under the application-data folder, else under the
// home folder; nothing when neither holds one.
std::optional<std::string> foundStore(const std::string& appDataFolder,
                                      const std::string& homePathFolder);

// Names both store files looked for, in the order tried.
std::string noStoreText(const std::string& appDataFolder, const std::string& homePathFolder);

// The store as the user named it (or as it was found), then the engine's words.
std::string cannotOpenStoreText(const std::string& store, const std::string& engineText);

// What the engine's words mean for the user, where they need saying: a store that can be read
// only after a write to it (a hot journal to roll back, or a WAL store whose folder takes no
// new file), which a reader that never writes cannot do. Nothing for every other failure.
std::optional<std::string> cannotOpenStoreMeaning(const std::string& engineText);

} // namespace palvo::cli
