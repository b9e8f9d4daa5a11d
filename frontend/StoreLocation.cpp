/*
 * Finds the client's store folder: the one under application data if the store file exists there,
 * else the one under home, which goes untested.
 */
#include "frontend/StoreLocation.h"

#include "frontend/FormTexts.h"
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
    return dbPath + platform::pathSeparator + formtext::storeFileName;
}

StoreLocation clientStoreLocation(const std::string& appDataFolder,
                                  const std::string& homePathFolder) {
    const std::string inAppData = clientFolderUnder(appDataFolder);
    if (platform::fileExists(storeFileIn(inAppData)))
        return {inAppData, true};
    // Here false says only that the first test failed, not that a store exists in this folder.
    return {clientFolderUnder(homePathFolder), false};
}

StoreLocation clientStoreLocation() {
    // Delegates to the two-argument overload, so both keep one search order.
    return clientStoreLocation(platform::appDataFolder(), platform::homePathFolder());
}

} // namespace palvo
