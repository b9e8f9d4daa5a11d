/*
 * Writes and reads back the lines of a checksum list. checksumLine() escapes a path so that it
 * stays on one line, checksumEntryOf() undoes exactly those escapes, and Checksums passes each
 * built line straight to its page writer until finish() closes the list.
 */
#include "archive/Checksums.h"

namespace palvo {

std::string checksumLine(std::string_view relativePath, std::string_view digest) {
    std::string line;
    // The mark at the front tells a reader to undo escapes, so the path a\b is written as a\\b on
    // a line that begins with a backslash.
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

std::optional<ChecksumEntry> checksumEntryOf(std::string_view line) {
    if (!line.ends_with('\n'))
        return std::nullopt;
    line.remove_suffix(1);
    const bool escaped = line.starts_with('\\');
    if (escaped)
        line.remove_prefix(1);
    // Counted after the mark is gone: 64 digits, two spaces and at least one character of path
    // make 67.
    if (line.size() < 67 || line.substr(64, 2) != "  ")
        return std::nullopt;
    ChecksumEntry entry;
    entry.digest = line.substr(0, 64);
    if (entry.digest.find_first_not_of("0123456789abcdef") != std::string::npos)
        return std::nullopt;
    const std::string_view path = line.substr(66);
    // Without the mark, a backslash in the path is an ordinary character and is kept as it stands.
    if (!escaped) {
        entry.path = path;
        return entry;
    }
    for (std::size_t at = 0; at < path.size(); ++at) {
        if (path[at] != '\\') {
            entry.path += path[at];
            continue;
        }
        // Steps onto the character after the backslash; a path that ends in a lone backslash is
        // refused.
        if (++at == path.size())
            return std::nullopt;
        if (path[at] == '\\')
            entry.path += '\\';
        else if (path[at] == 'n')
            entry.path += '\n';
        else
            return std::nullopt;
    }
    return entry;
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
