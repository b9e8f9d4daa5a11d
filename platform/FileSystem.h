// Paths joined as text with the system's separator, and the file system's answers about them:
// existence tests, folder parts, folder creation, the names it takes and the system's text for
// an error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace palvo::platform {

// Separator used wherever the program joins paths as text.
extern const char pathSeparator;

// True when the path names an existing entry that is not a folder; a link counts by its target.
bool fileExists(const std::string& path);

// The size in bytes of the file at the path (through a link), or none where no file is there.
std::optional<std::uint64_t> fileSize(const std::string& path);

// True when the path names an existing folder; a link counts by its target.
bool folderExists(const std::string& path);

// Removes the file; 0, or the system's error code (a file already gone is none).
int removeFile(const std::string& path);

// Every character of a file name up to and including its last separator (on Windows also a
// drive's colon); empty when it has none.
std::string folderPart(const std::string& fileName);

// Creates the folder with every missing parent. Returns 0, or the system's error code of the
// folder that could not be made (one in a folder that refuses new entries, say): a file
// created in it then fails only with "not found", and creationFailure() names the real reason.
int createFolders(const std::string& path);

// The same, and whether this call made the folder itself, so that nothing can be in it yet: only
// a folder made at once in a parent that was there counts as new.
struct MadeFolder {
    bool isNew = false;
    int failure = 0; // as createFolders returns it
};
MadeFolder makeFolder(const std::string& path);

// The reason to report for a file that could not be created in a folder: where the creation
// found no such folder, why the folder could not be made (folderCode, from createFolders),
// unless that is 0; else the creation's own code.
int creationFailure(int createCode, int folderCode);

// The name under which the SQLite engine is handed a file: the path itself on Linux; on
// Windows its long form ("\\?\C:\..."), so that stores deeper than MAX_PATH open too.
std::string engineFileName(const std::string& path);

// The path made absolute against the current folder, as the system would resolve it.
std::string absolutePath(const std::string& path);

// The file name changed where the file system would not create a file under it as it stands
// (on Windows: a device name such as CON or COM1, also with an extension, gets "_" after it,
// and trailing dots and blanks become "_"); unchanged where it would.
std::string creatableFileName(std::string name);

// The length of the longest file name the file system takes, in its own units: bytes of UTF-8
// on Linux, UTF-16 units on Windows (NTFS).
extern const std::size_t maximumFileNameLength;

// The bytes of the longest start of the UTF-8 name, ending at a character boundary, that is at
// most `units` long in the file system's units.
std::size_t fileNamePrefixFitting(std::string_view name, std::size_t units);

// The name in the form in which the file system compares names: two names with the same key
// name the same file (on Windows without regard to case; exactly on Linux).
std::string fileNameKey(const std::string& name);

// The operating system's text for an error code (errno on POSIX, GetLastError on Windows).
std::string systemErrorText(int code);

} // namespace palvo::platform
