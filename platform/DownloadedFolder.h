// The Downloaded folder beside the store, where the client keeps the attachments it has
// downloaded: Downloaded/<ServerId>/<FileName>. It is opened once per run, so that testing an
// attachment walks only its two names instead of the whole path.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace palvo::platform {

// The Downloaded folder beside the store: the store folder and "Downloaded", joined as text.
std::string downloadedFolderOf(const std::string& dbPath);

// The path of an attachment's file: the Downloaded folder, ServerId and FileName, joined as text
// with nothing removed or added.
std::string attachmentPath(const std::string& dbPath, std::string_view serverId,
                           std::string_view fileName);
// What that path adds to the Downloaded folder's, appended to a text.
void appendAttachmentNames(std::string& path, std::string_view serverId, std::string_view fileName);

class DownloadedFolder {
public:
    explicit DownloadedFolder(const std::string& dbPath);
    ~DownloadedFolder();
    DownloadedFolder(const DownloadedFolder&) = delete;
    DownloadedFolder& operator=(const DownloadedFolder&) = delete;

    // Whether an entry that is not a folder lies at <ServerId>/<FileName>, a link counting by
    // its target, as of this moment: the same answer as fileExists() of the whole path. Both
    // names must be single path components.
    bool holdsFile(std::string_view serverId, std::string_view fileName);

private:
    struct State; // what each system keeps between tests
    std::unique_ptr<State> state_;
};

} // namespace palvo::platform
