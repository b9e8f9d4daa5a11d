/*
 * Reopens the caller's connection on a store file and turns a DatabaseError into returned text;
 * other exceptions pass through.
 */
#include "form/StoreConnection.h"

#include "store/DatabaseError.h"

namespace palvo {

std::optional<std::string> openStore(Connection& connection, const std::string& storeFile) {
    connection.close();
    try {
        connection.open(storeFile);
    } catch (const DatabaseError& error) {
        return error.what();
    }
    return std::nullopt;
}

} // namespace palvo
