// The checksum file of an archive, sjekksummer.sha256: the SHA-256 of every file in the
// archive, in the form `sha256sum -c` checks, so that a receiver can prove nothing changed.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace palvo {

class Checksums {
public:
    // A file of the archive, by its path relative to the archive's folder with "/" between the
    // names, and its digest in hexadecimal.
    void add(std::string relativePath, std::string digest);

    // The lines, sorted by path: "<digest>  <path>", a path holding a backslash or a line break
    // written escaped behind a leading backslash, as sha256sum does.
    std::string text() const;

private:
    std::vector<std::pair<std::string, std::string>> files_; // path, digest
};

} // namespace palvo
