#include "export/PageFile.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "platform/StagedFile.h"

namespace palvo {

namespace {

constexpr std::size_t maximumNameBytes = 255;

std::string replacedForFileName(const std::string& title) {
    std::string name = title;
    for (char& c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code < 0x20 || code == 0x7F ||
            std::string_view("/\\*:?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return name;
}

// Cuts UTF-8 text to at most the given bytes without splitting a character.
std::string shortened(const std::string& text, std::size_t bytes) {
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

std::string withoutTrailingStops(std::string text) {
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '.' || text.back() == '\r' || text.back() == '\n'))
        text.pop_back();
    return text;
}

[[noreturn]] void raiseCannotCreate(const std::string& path, int code) {
    throw Error(fileErrorText("Cannot create", path, code));
}

} // namespace

std::string fileErrorText(const std::string& action, const std::string& path, int code) {
    return action + " file \"" + platform::absolutePath(path) + "\". " +
           withoutTrailingStops(platform::systemErrorText(code));
}

std::string PageFileNames::nameFor(const std::string& contactTitle) {
    const std::string stem = replacedForFileName(contactTitle);
    for (int copy = 1;; ++copy) {
        const std::string suffix =
            (copy == 1 ? std::string() : " (" + std::to_string(copy) + ")") + ".htm";
        std::string name =
            platform::creatableFileName(shortened(stem, maximumNameBytes - suffix.size()) + suffix);
        if (used_.insert(platform::fileNameKey(name)).second)
            return name;
    }
}

void writePageFile(const std::string& path, const PageLines& lines) {
    platform::StagedFile file(path);
    if (const int code = file.create())
        raiseCannotCreate(path, code);
    // In the page encoding, every line ending in CR LF, written in pieces of some 64 KiB
    // so that no page needs a buffer of its own size.
    constexpr std::size_t piece = 64 * 1024;
    std::string bytes(platform::pagePreamble());
    bytes.reserve(piece + 4096);
    for (const std::string& line : lines) {
        platform::appendInPageEncoding(bytes, line);
        bytes += "\r\n";
        if (bytes.size() >= piece) {
            if (file.write(bytes) != 0)
                throw Error("Stream write error");
            bytes.clear();
        }
    }
    if (file.write(bytes) != 0 || file.finish() != 0)
        throw Error("Stream write error");
    if (const int code = file.replaceTarget())
        raiseCannotCreate(path, code);
}

} // namespace palvo
