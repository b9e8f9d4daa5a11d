/*
 * Builds the client's folder path under two base folders and picks one by testing for the store
 * file in the first only.
 */
#include "form/StoreLocation.h"

#include "form/FormTexts.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"

namespace palvo {

namespace {

std::string clientFolderUnder(const std::string& base) {
    const char separator = platform::pathSeparator;
    return base + separator + "Dalmund" + separator + "Palvo KVX";
}

} // namespace

std::string storeFileIn(const std::string& dbPath) {
    // Nothing is trimmed: a dbPath that already ends in a separator gets a second one.
    return dbPath + platform::pathSeparator + formtext::storeFileName;
}

StorePlaces clientStorePlaces(const std::string& appDataFolder, const std::string& homePathFolder) {
    return {clientFolderUnder(appDataFolder), clientFolderUnder(homePathFolder)};
}

StoreLocation clientStoreLocation(const std::string& appDataFolder,
                                  const std::string& homePathFolder) {
    StorePlaces places = clientStorePlaces(appDataFolder, homePathFolder);
    // The test must read places.inAppData before the return moves from it; each return moves just
    // the string it hands back.
    if (platform::fileExists(storeFileIn(places.inAppData)))
        return {std::move(places.inAppData), true};
    return {std::move(places.inHomePath), false};
}

StoreLocation clientStoreLocation() {
    return clientStoreLocation(platform::appDataFolder(), platform::homePathFolder());
}

} // namespace palvo
