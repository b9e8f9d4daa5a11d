// Where each attachment's copy goes under vedlegg/: <ServerId>/<FileName>, unless the file
// system takes that path for one that another attachment of the run already has (ServerIds
// "abc" and "ABC" with "x.txt" and "X.TXT" on a disk that ignores case): then the folder is
// the one made first, as it is spelt, and the file gets " (2)", " (3)", ... before its
// extension.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace palvo {

class CopyNames {
public:
    // nameKey: a name as the file system compares names (platform::fileNameKey).
    explicit CopyNames(std::function<std::string(const std::string&)> nameKey);

    // The copy's path below vedlegg/, its two parts joined by "/": the same for the same
    // attachment every time it is asked for, another one for every other attachment.
    const std::string& pathFor(std::string_view serverId, std::string_view fileName);

private:
    std::function<std::string(const std::string&)> nameKey_;
    std::map<std::pair<std::string, std::string>, std::string> paths_; // by the attachment
    std::map<std::string, std::string> folders_;                // the folder made first, by its key
    std::map<std::pair<std::string, std::string>, bool> taken_; // folder and file keys
};

} // namespace palvo
