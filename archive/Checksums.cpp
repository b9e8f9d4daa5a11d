#include "archive/Checksums.h"

namespace palvo {

std::string checksumLine(std::string_view relativePath, std::string_view digest) {
    std::string line;
    if (relativePath.find_first_of("\\\n") != std::string_view::npos)
        line += '\\';
    line += digest;
    line += "  ";
    for (const char c : relativePath) {
        if (c == '\\')
            line += "\\\\";
        else if (c == '\n')
            line += "\\n";
        else
            line += c;
    }
    line += '\n';
    return line;
}

Checksums::Checksums(std::string path, std::function<int()> prepare)
    : file_(std::move(path), std::move(prepare), PageFileWriter::Encoding::utf8) {
}

void Checksums::add(std::string_view relativePath, std::string_view digest) {
    file_.writeBytes(checksumLine(relativePath, digest));
}

void Checksums::finish() {
    file_.finish({});
}

} // namespace palvo
