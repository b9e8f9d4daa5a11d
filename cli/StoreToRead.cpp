#include "cli/StoreToRead.h"

#include "frontend/StoreLocation.h"
#include "platform/FileSystem.h"

namespace palvo::cli {

std::optional<std::string> foundStore(const std::string& appDataFolder,
                                      const std::string& homePathFolder) {
    std::string file = storeFileIn(clientStoreLocation(appDataFolder, homePathFolder).dbPath);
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

} // namespace palvo::cli
