/*
 * Reads, writes and lists the files of an archive's folder by their digests, so that files whose
 * bytes have not changed can be left alone. takeListedDigests() fills the map of digests from the
 * last checksum list, write() replaces a file's digest once it is written, and list() and
 * writeListed() draw on that map for the new list. The last list has to be taken before
 * finishList() puts the new one at the same path. beginList() has to come before a file is listed,
 * as it makes the list that the others add to.
 */
#include "archive/ArchiveFiles.h"

#include "export/PageFile.h"
#include "export/Sha256.h"
#include "platform/Error.h"
#include "platform/FileReader.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"

#include <utility>

namespace palvo {

// The size serves only to reserve room: where it cannot be had, the read still goes ahead, and it
// is the read's own code that raises the Error.
std::string archiveFileText(const std::string& path) {
    std::string text;
    // Read in pieces into room for the whole, as a record's file may be large.
    if (const std::optional<std::uint64_t> size = platform::fileSize(path))
        text.reserve(static_cast<std::size_t>(*size));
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

// Stale staged files are cleared at the first call alone, and the flag is set then even if the
// folder could not be made.
int ArchiveFiles::prepareFolder() {
    const int failure = platform::createFolders(folder_);
    if (!std::exchange(folderPrepared_, true))
        platform::removeStaleStagedFiles(folder_);
    return failure;
}

// The order of the lines carries meaning: a line under vedlegg/ belongs to the conversation whose
// file was listed last before it. After samtaler/a/del-1.htm, such lines are gathered for "a"
// until a file in another conversation's folder comes.
void ArchiveFiles::takeListedDigests() {
    const std::string path = pathOf(checksumFileName);
    if (!platform::fileExists(path))
        return;
    const std::string text = archiveFileText(path);
    std::string* copies = nullptr; // of the conversation whose files came last
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        at = end;
        std::optional<ChecksumEntry> entry = checksumEntryOf(line);
        if (!entry)
            continue;
        if (entry->path.starts_with("vedlegg/")) {
            if (copies)
                *copies += line;
            continue;
        }
        static constexpr std::string_view conversations = "samtaler/";
        if (entry->path.starts_with(conversations)) {
            const std::size_t slash = entry->path.find('/', conversations.size());
            // This makes an entry even if no copies follow, so that listLastCopiesOf() can tell a
            // conversation without copies from one not listed. The pointer holds while the map
            // grows, as an unordered_map does not move its elements.
            if (slash != std::string::npos)
                copies = &lastCopies_[entry->path.substr(conversations.size(),
                                                         slash - conversations.size())];
        }
        digests_.emplace(std::move(entry->path), std::move(entry->digest));
    }
}

std::string ArchiveFiles::write(const std::string& relativePath, std::string_view bytes) {
    const std::size_t slash = relativePath.rfind('/');
    PageFileWriter file(
        pathOf(relativePath),
        [this, &relativePath, slash] {
            // A file at the top needs the archive's folder alone; samtaler/a/del-1.htm needs
            // samtaler/a as well.
            const int failure = prepareFolder();
            if (failure != 0 || slash == std::string::npos)
                return failure;
            return platform::createFolders(pathOf(relativePath.substr(0, slash)));
        },
        PageFileWriter::Encoding::utf8);
    file.writeBytes(bytes);
    file.finish({});
    // Kept only after finish() has returned, so that a write that raises leaves the earlier digest
    // in the map.
    std::string digest = sha256Of(bytes);
    digests_[relativePath] = digest;
    return digest;
}

std::optional<std::string> ArchiveFiles::listedDigest(const std::string& relativePath) const {
    const auto listed = digests_.find(relativePath);
    if (listed == digests_.end())
        return std::nullopt;
    return listed->second;
}

void ArchiveFiles::beginList() {
    list_ =
        std::make_unique<Checksums>(pathOf(checksumFileName), [this] { return prepareFolder(); });
}

void ArchiveFiles::writeListed(const std::string& relativePath, std::string_view bytes) {
    const std::string digest = sha256Of(bytes);
    const auto listed = digests_.find(relativePath);
    if (listed == digests_.end() || listed->second != digest ||
        !platform::fileExists(pathOf(relativePath)))
        write(relativePath, bytes);
    list_->add(relativePath, digest);
}

void ArchiveFiles::list(const std::string& relativePath) {
    auto at = digests_.find(relativePath);
    // Reached for a file that neither the last list nor this run gave a digest; it is read once
    // and its digest kept.
    if (at == digests_.end())
        at = digests_.emplace(relativePath, sha256OfFile(pathOf(relativePath))).first;
    list_->add(relativePath, at->second);
}

void ArchiveFiles::listCopy(const std::string& relativePath, const std::string& digest) {
    if (listedCopies_.insert(relativePath).second)
        list_->add(relativePath, digest);
}

bool ArchiveFiles::listLastCopiesOf(const std::string& conversationFolder) {
    const auto listed = lastCopies_.find(conversationFolder);
    if (listed == lastCopies_.end())
        return false;
    const std::string_view lines = listed->second;
    for (std::size_t at = 0; at < lines.size();) {
        const std::size_t end = lines.find('\n', at) + 1;
        // Only lines that parsed were kept, so the entry is there. listCopy() skips a copy already
        // listed with another conversation.
        std::optional<ChecksumEntry> entry = checksumEntryOf(lines.substr(at, end - at));
        listCopy(entry->path, entry->digest);
        at = end;
    }
    return true;
}

void ArchiveFiles::finishList() {
    list_->finish();
}

} // namespace palvo
