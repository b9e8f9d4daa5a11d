// Where the client keeps a downloaded attachment, on every system.
#include "platform/DownloadedFolder.h"

#include "platform/FileSystem.h"

namespace palvo::platform {

std::string downloadedFolderOf(const std::string& dbPath) {
    std::string folder = dbPath;
    // The separator goes in unconditionally: a dbPath that already ends in one gets two in a row,
    // and an empty dbPath gives a path that starts with the separator.
    folder += pathSeparator;
    folder += "Downloaded";
    return folder;
}

std::string attachmentPath(const std::string& dbPath, std::string_view serverId,
                           std::string_view fileName) {
    std::string path = downloadedFolderOf(dbPath);
    appendAttachmentNames(path, serverId, fileName);
    return path;
}

void appendAttachmentNames(std::string& path, std::string_view serverId,
                           std::string_view fileName) {
    // Both separators are added here, so path must come without a trailing one.
    path += pathSeparator;
    path += serverId;
    path += pathSeparator;
    path += fileName;
}

} // namespace palvo::platform
