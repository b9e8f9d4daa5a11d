// The files of an archive's folder: each written whole beside the old one and put in its place,
// its digest kept for the checksum list. A file this run does not write is listed with the
// digest that the last list gave it, unread; a file whose bytes are those listed is not written.
#pragma once

#include "archive/Checksums.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace palvo {

// The list of every file's digest in the archive, "sjekksummer.sha256".
inline constexpr const char* checksumFileName = "sjekksummer.sha256";

// The whole of a file of the archive; raises "Cannot read file ..." where it cannot be read.
std::string archiveFileText(const std::string& path);

class ArchiveFiles {
public:
    explicit ArchiveFiles(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const noexcept { return folder_; }

    // The file's path on disk, from its path in the archive with "/" between the names.
    std::string pathOf(const std::string& relativePath) const;

    // Takes the digests of the last list: the copies' by the conversation they were listed
    // with, the others' by their paths.
    void takeListedDigests();

    // Writes the file, making its folder, and returns its digest. Raises as a page write does.
    std::string write(const std::string& relativePath, std::string_view bytes);

    // The digest that the last list gave the file, unless this run wrote it since.
    std::optional<std::string> listedDigest(const std::string& relativePath) const;

    // The list is begun: each file goes into it as it is listed.
    void beginList();

    // Writes the file unless it holds these bytes already, and lists it.
    void writeListed(const std::string& relativePath, std::string_view bytes);

    // Lists a file with its digest: the one this run wrote, or the last list's, or one read now.
    void list(const std::string& relativePath);

    // Lists an attachment's copy with the digest the record holds, once however many entries
    // link to it.
    void listCopy(const std::string& relativePath, const std::string& digest);

    // Lists the copies that the last list gave with the conversation of this folder; false where
    // it did not list the conversation.
    bool listLastCopiesOf(const std::string& conversationFolder);

    // Puts the list in place.
    void finishList();

private:
    int prepareFolder(); // createFolders()' code

    std::string folder_;
    bool folderPrepared_ = false;
    std::unordered_map<std::string, std::string> digests_; // by path in the archive
    std::unordered_set<std::string> listedCopies_;
    // By conversation folder, the lines of the copies that followed its files in the last list.
    std::unordered_map<std::string, std::string> lastCopies_;
    std::unique_ptr<Checksums> list_;
};

} // namespace palvo
