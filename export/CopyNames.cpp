/*
 * Gives each attachment a path that no other one has under the file system's own comparison of
 * names, and remembers it so that asking again gives the same answer.
 */
#include "export/CopyNames.h"

namespace palvo {

namespace {

// "name (n).ext", or "name (n)" where the name has no extension (a leading dot starts none).
std::string numbered(std::string_view fileName, int copy) {
    // Only the last dot counts: "a.tar.gz" becomes "a.tar (2).gz", and ".profile" becomes
    // ".profile (2)".
    const std::size_t dot = fileName.rfind('.');
    const std::size_t end = dot == std::string_view::npos || dot == 0 ? fileName.size() : dot;
    std::string name(fileName.substr(0, end));
    name += " (" + std::to_string(copy) + ")";
    name += fileName.substr(end);
    return name;
}

} // namespace

CopyNames::CopyNames(std::function<std::string(const std::string&)> nameKey)
    : nameKey_(std::move(nameKey)) {
}

const std::string& CopyNames::pathFor(std::string_view serverId, std::string_view fileName) {
    auto [known, added] = paths_.try_emplace({std::string(serverId), std::string(fileName)});
    if (!added)
        return known->second;
    const std::string folderKey = nameKey_(std::string(serverId));
    const std::string& folder = folders_.try_emplace(folderKey, serverId).first->second;
    std::string name(fileName);
    // Each try numbers the original name, so suffixes never pile up. Where case is ignored,
    // abc/x.txt followed by ABC/X.TXT gives "abc/X (2).TXT".
    for (int copy = 2; !taken_.try_emplace({folderKey, nameKey_(name)}, true).second; ++copy)
        name = numbered(fileName, copy);
    known->second = folder + "/" + name;
    return known->second;
}

} // namespace palvo
