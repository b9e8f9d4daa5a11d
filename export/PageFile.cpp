#include "export/PageFile.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "platform/StagedFile.h"

namespace palvo {

namespace {

constexpr std::size_t maximumNameBytes = 255;

// Encoded lines go to the file in pieces of some 64 KiB.
constexpr std::size_t piece = 64 * 1024;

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

[[noreturn]] void raiseCannotCreate(const std::string& path, int code) {
    throw Error(fileErrorText("Cannot create", path, code));
}

} // namespace

std::string PageFileNames::nameFor(const std::string& contactTitle) {
    const std::string stem = replacedForFileName(contactTitle);
    int& next = nextCopy_.try_emplace(stem, 1).first->second;
    for (int copy = next;; ++copy) {
        const std::string suffix =
            (copy == 1 ? std::string() : " (" + std::to_string(copy) + ")") + ".htm";
        std::string name =
            platform::creatableFileName(shortened(stem, maximumNameBytes - suffix.size()) + suffix);
        if (used_.insert(platform::fileNameKey(name)).second) {
            next = copy + 1;
            return name;
        }
    }
}

PageFileWriter::PageFileWriter(std::string path, std::function<void()> prepare)
    : path_(std::move(path)), prepare_(std::move(prepare)), file_(path_) {
}

void PageFileWriter::create() {
    created_ = true;
    if (prepare_)
        prepare_();
    createError_ = file_.create();
    bytes_.reserve(piece + 4096);
    bytes_ = platform::pagePreamble();
}

// In the page encoding, every line ending in CR LF. After a failure the page is still built
// to its end, as it would be if it were written only then: nothing more goes to the file.
void PageFileWriter::write(const PageLines& lines) {
    if (!created_)
        create();
    if (createError_ || writeFailed_)
        return;
    for (const std::string& line : lines) {
        platform::appendInPageEncoding(bytes_, line);
        bytes_ += "\r\n";
        if (bytes_.size() >= piece) {
            writeFailed_ = file_.write(bytes_) != 0;
            bytes_.clear();
            if (writeFailed_)
                return;
        }
    }
}

void PageFileWriter::finish(const PageLines& lines) {
    write(lines);
    if (createError_)
        raiseCannotCreate(path_, createError_);
    if (writeFailed_ || file_.write(bytes_) != 0)
        throw Error("Stream write error");
    // A first export, the common case, names each page at once rather than renaming it.
    if (const int code = file_.placeAtFreeTarget(); code >= 0) {
        if (code != 0)
            throw Error("Stream write error");
        return;
    }
    if (file_.finish() != 0)
        throw Error("Stream write error");
    if (const int code = file_.replaceTarget())
        raiseCannotCreate(path_, code);
}

void writePageFile(const std::string& path, const PageLines& lines) {
    PageFileWriter(path).finish(lines);
}

} // namespace palvo
