// Where the client keeps its message store, as the window and palvo-export look for it.
#pragma once

#include <string>

namespace palvo {

// The store file in a store folder: the folder, the separator and "PalvoKVX.db".
std::string storeFileIn(const std::string& dbPath);

// The client's folder under each folder where the store is looked for, in the order tried.
struct StorePlaces {
    std::string inAppData;
    std::string inHomePath;
};

StorePlaces clientStorePlaces(const std::string& appDataFolder, const std::string& homePathFolder);

struct StoreLocation {
    std::string dbPath;     // the folder that holds, or would hold, the store
    bool inAppData = false; // the store file was found in the application-data folder
};

// The client's folder under the application-data folder when the store file is there,
// otherwise the same folder under the home folder (which need not hold it either).
StoreLocation clientStoreLocation(const std::string& appDataFolder,
                                  const std::string& homePathFolder);

// The same for the user's own application-data and home folders.
StoreLocation clientStoreLocation();

} // namespace palvo
