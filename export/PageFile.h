// Naming and writing of page files: one name per page within a run, the whole page written
// beside the old one and put in its place only when complete.
#pragma once

#include "export/PageFrame.h"
#include "platform/StagedFile.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace palvo {

// Page file names of one run, from contact titles.
class PageFileNames {
public:
    // A name ending in the extension (".htm" for a page, none for a folder) that the file
    // system takes and no earlier name of this run has (as the file system compares names):
    // the characters a Windows file name refuses and control characters become "_", a long
    // title is shortened, a name the system reserves is changed, and a repeated name gets
    // " (2)", " (3)", ... before the extension.
    std::string nameFor(const std::string& contactTitle, std::string_view extension = ".htm");

    // A name taken before this run (a folder an archive keeps): no later name takes it.
    void claim(const std::string& name);

private:
    std::unordered_set<std::string> used_; // names as the file system compares them
    // For each stem, the copy number to try first: every lower one is taken already, so that
    // many pages of one title are named in linear time.
    std::unordered_map<std::string, int> nextCopy_;
};

// A page file written while its page is built: a long page hands its lines on in pieces
// (PageLines::HandOver) and the file is created at the first of them, or at finish(). It takes
// its name only when complete. A failure on the way is raised by finish(), once the whole page
// is built, as the failure of writing it in one piece.
class PageFileWriter {
public:
    // The system's page encoding, or UTF-8 without a byte order mark on every system.
    enum class Encoding { page, utf8 };

    // The preparation runs just before the file is created: it makes the file's folder and
    // returns 0, or createFolders()' code where the folder could not be made, so that the
    // failure names that reason.
    explicit PageFileWriter(std::string path, std::function<int()> prepare = {},
                            Encoding encoding = Encoding::page);

    void write(const PageLines& lines);

    // Bytes already in the file's encoding, lines and their ends included.
    void writeBytes(std::string_view bytes);

    // Is handed every byte of the file in order, as it is written (a checksum, say).
    void observeBytes(std::function<void(std::string_view)> observer) {
        observer_ = std::move(observer);
    }

    // Writes the last lines and puts the page in place. Raises "Cannot create file "%s". %s" or
    // "Stream write error"; on failure a file already at the path stays as it was.
    void finish(const PageLines& lines);

private:
    void create();
    void writePiece();
    void writeThrough(std::string_view bytes);

    std::string path_;
    std::function<int()> prepare_;
    Encoding encoding_;
    std::function<void(std::string_view)> observer_;
    platform::StagedFile file_;
    std::string bytes_; // the encoded lines not yet written
    bool created_ = false;
    int createError_ = 0;
    bool writeFailed_ = false;
};

// Writes the page to the path, in the page encoding, every line ending in CR LF, making its folder
// first. A page there
// is replaced where it could have been written in place, and keeps its permissions; a link
// there is replaced, not followed. Raises "Cannot create file "%s". %s" or "Stream write
// error"; on failure a file already at the path stays as it was.
void writePageFile(const std::string& path, const PageLines& lines);

} // namespace palvo
