/*
 * Looks for the default store and words the errors when it is missing or will not open. The two
 * lookups take the same folders: foundStore tests the one place chosen for them, noStoreText names
 * both candidates.
 */
#include "cli/StoreToRead.h"

#include "form/StoreLocation.h"
#include "platform/FileSystem.h"

namespace palvo::cli {

std::optional<std::string> foundStore(const std::string& appDataFolder,
                                      const std::string& homePathFolder) {
    std::string file = storeFileIn(clientStoreLocation(appDataFolder, homePathFolder).dbPath);
    // The location is only a candidate path; the file itself may be absent.
    if (!platform::fileExists(file))
        return std::nullopt;
    return file;
}

std::string noStoreText(const std::string& appDataFolder, const std::string& homePathFolder) {
    const StorePlaces places = clientStorePlaces(appDataFolder, homePathFolder);
    return "found no store at \"" + storeFileIn(places.inAppData) + "\" or \"" +
           storeFileIn(places.inHomePath) + "\"; name one with --store FILE";
}

std::string cannotOpenStoreText(const std::string& store, const std::string& engineText) {
    return "cannot open the store \"" + store + "\": " + engineText;
}

// Compared as a whole, so a prefix or added detail in the engine's text yields nothing; callers
// must pass it unchanged.
std::optional<std::string> cannotOpenStoreMeaning(const std::string& engineText) {
    // The engine's words for every refusal to write on a read-only connection.
    if (engineText != "attempt to write a readonly database")
        return std::nullopt;
    return "the store can be read only after a write to it (a hot journal to roll back, or a WAL "
           "store in a folder without write access), and the export never writes to it; open it "
           "once in Palvo KVX, or copy its folder somewhere writable and export from the copy";
}

} // namespace palvo::cli
