#include "archive/ArchiveFiles.h"

#include "export/PageFile.h"
#include "export/Sha256.h"
#include "platform/Error.h"
#include "platform/FileReader.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"

#include <utility>

namespace palvo {

namespace {

std::string digestOf(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hexOf(hash.finish());
}

} // namespace

std::string archiveFileText(const std::string& path) {
    std::string text;
    if (const int code =
            platform::readFile(path, [&text](std::string_view piece) { text += piece; }))
        throw Error(fileErrorText("Cannot read", path, code));
    return text;
}

std::string ArchiveFiles::pathOf(const std::string& relativePath) const {
    std::string path = folder_;
    path += platform::pathSeparator;
    for (const char c : relativePath)
        path += c == '/' ? platform::pathSeparator : c;
    return path;
}

int ArchiveFiles::prepareFolder() {
    const int failure = platform::createFolders(folder_);
    if (!std::exchange(folderPrepared_, true))
        platform::removeStaleStagedFiles(folder_);
    return failure;
}

void ArchiveFiles::takeListedDigests() {
    const std::string path = pathOf(checksumFileName);
    if (!platform::fileExists(path))
        return;
    const std::string text = archiveFileText(path);
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line(text.data() + at, end - at);
        // An escaped path is read again rather than taken over.
        if (line.size() > 66 && line[0] != '\\' && line.substr(64, 2) == "  " &&
            !line.substr(66).starts_with("vedlegg/"))
            digests_.emplace(std::string(line.substr(66)), std::string(line.substr(0, 64)));
        at = end + 1;
    }
}

std::string ArchiveFiles::write(const std::string& relativePath, std::string_view bytes) {
    const std::size_t slash = relativePath.rfind('/');
    PageFileWriter file(
        pathOf(relativePath),
        [this, &relativePath, slash] {
            const int failure = prepareFolder();
            if (failure != 0 || slash == std::string::npos)
                return failure;
            return platform::createFolders(pathOf(relativePath.substr(0, slash)));
        },
        PageFileWriter::Encoding::utf8);
    file.writeBytes(bytes);
    file.finish({});
    std::string digest = digestOf(bytes);
    digests_[relativePath] = digest;
    return digest;
}

void ArchiveFiles::beginList() {
    list_ =
        std::make_unique<Checksums>(pathOf(checksumFileName), [this] { return prepareFolder(); });
}

void ArchiveFiles::writeListed(const std::string& relativePath, std::string_view bytes) {
    const std::string digest = digestOf(bytes);
    const auto listed = digests_.find(relativePath);
    if (listed == digests_.end() || listed->second != digest ||
        !platform::fileExists(pathOf(relativePath)))
        write(relativePath, bytes);
    list_->add(relativePath, digest);
}

void ArchiveFiles::list(const std::string& relativePath) {
    auto at = digests_.find(relativePath);
    if (at == digests_.end())
        at = digests_.emplace(relativePath, sha256OfFile(pathOf(relativePath))).first;
    list_->add(relativePath, at->second);
}

void ArchiveFiles::listCopy(const std::string& relativePath, const std::string& digest) {
    if (listedCopies_.insert(relativePath).second)
        list_->add(relativePath, digest);
}

void ArchiveFiles::finishList() {
    list_->finish();
}

} // namespace palvo
