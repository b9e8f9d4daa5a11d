/*
 * Collects path and digest pairs through add() and has text() turn them into the checksum file's
 * lines.
 */
#include "export/Checksums.h"

#include <algorithm>

namespace palvo {

void Checksums::add(std::string relativePath, std::string digest) {
    files_.emplace_back(std::move(relativePath), std::move(digest));
}

std::string Checksums::text() const {
    // Pointers are sorted instead of the pairs, so that text() stays const and files_ keeps the
    // order of the add() calls.
    std::vector<const std::pair<std::string, std::string>*> sorted;
    sorted.reserve(files_.size());
    for (const auto& file : files_)
        sorted.push_back(&file);
    std::sort(sorted.begin(), sorted.end(),
              [](const auto* a, const auto* b) { return a->first < b->first; });
    std::string text;
    for (const auto* file : sorted) {
        const std::string& path = file->first;
        // The leading backslash tells the reader to undo the escapes, so it must appear exactly
        // when the path needs one: digest d and path a\b give "\d  a\\b".
        const bool escaped = path.find_first_of("\\\n") != std::string::npos;
        if (escaped)
            text += '\\';
        text += file->second;
        text += "  ";
        for (const char c : path) {
            if (c == '\\')
                text += "\\\\";
            else if (c == '\n')
                text += "\\n";
            else
                text += c;
        }
        text += '\n';
    }
    return text;
}

} // namespace palvo
