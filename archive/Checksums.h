// The checksum file of an archive, sjekksummer.sha256: the SHA-256 of every file in the
// archive, in the form `sha256sum -c` checks, so that a receiver can prove nothing changed. It
// is written while the archive is made, a line as each file is done, so that it holds nothing
// in memory but its last lines.
#pragma once

#include "export/PageFile.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace palvo {

// "<digest>  <path>\n"; a path holding a backslash or a line break is written escaped behind a
// leading backslash, as sha256sum does.
std::string checksumLine(std::string_view relativePath, std::string_view digest);

struct ChecksumEntry {
    std::string path;
    std::string digest;
};

// A line as checksumLine() writes it, with its line end, read back; none where it is not one.
std::optional<ChecksumEntry> checksumEntryOf(std::string_view line);

class Checksums {
public:
    // The preparation (making the folder) runs before the file is created, as a page's does.
    Checksums(std::string path, std::function<int()> prepare);

    // A file of the archive, by its path relative to the archive's folder with "/" between the
    // names, and its digest in hexadecimal.
    void add(std::string_view relativePath, std::string_view digest);

    // Puts the file in place; raises as a page write does.
    void finish();

private:
    PageFileWriter file_;
};

} // namespace palvo
