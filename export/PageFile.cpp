#include "export/PageFile.h"

#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "platform/StagedFile.h"
#include "platform/WellFormedUtf8.h"

namespace palvo {

namespace {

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

// Cuts the name's stem without splitting a character, so that with the ASCII suffix after it
// the name is as long as the file system allows at most.
std::string shortened(const std::string& stem, std::size_t suffixLength) {
    return stem.substr(
        0, platform::fileNamePrefixFitting(stem, platform::maximumFileNameLength - suffixLength));
}

[[noreturn]] void raiseCannotCreate(const std::string& path, int code) {
    throw Error(fileErrorText("Cannot create", path, code));
}

} // namespace

std::string PageFileNames::nameFor(const std::string& contactTitle, std::string_view extension) {
    const std::string stem = replacedForFileName(contactTitle);
    int& next = nextCopy_.try_emplace(stem + std::string(extension), 1).first->second;
    for (int copy = next;; ++copy) {
        std::string suffix = copy == 1 ? std::string() : " (" + std::to_string(copy) + ")";
        suffix += extension;
        std::string name = platform::creatableFileName(shortened(stem, suffix.size()) + suffix);
        if (used_.insert(platform::fileNameKey(name)).second) {
            next = copy + 1;
            return name;
        }
    }
}

void PageFileNames::claim(const std::string& name) {
    used_.insert(platform::fileNameKey(name));
}

PageFileWriter::PageFileWriter(std::string path, std::function<int()> prepare, Encoding encoding)
    : path_(std::move(path)), prepare_(std::move(prepare)), encoding_(encoding), file_(path_) {
}

void PageFileWriter::create() {
    created_ = true;
    const int folderFailure = prepare_ ? prepare_() : 0;
    createError_ = platform::creationFailure(file_.create(), folderFailure);
    bytes_.reserve(piece + 4096);
    bytes_ = encoding_ == Encoding::page ? platform::pagePreamble() : std::string_view();
}

void PageFileWriter::writePiece() {
    writeThrough(bytes_);
    bytes_.clear();
}

void PageFileWriter::writeThrough(std::string_view bytes) {
    if (observer_)
        observer_(bytes);
    writeFailed_ = file_.write(bytes) != 0;
}

// In the page encoding, every line ending in CR LF. After a failure the page is still built
// to its end, as it would be if it were written only then: nothing more goes to the file.
void PageFileWriter::write(const PageLines& lines) {
    if (!created_)
        create();
    if (createError_ || writeFailed_)
        return;
    for (const std::string& line : lines) {
        if (encoding_ == Encoding::page)
            platform::appendInPageEncoding(bytes_, line);
        else
            platform::appendWellFormedUtf8(bytes_, line);
        bytes_ += "\r\n";
        if (bytes_.size() >= piece) {
            writePiece();
            if (writeFailed_)
                return;
        }
    }
}

void PageFileWriter::writeBytes(std::string_view bytes) {
    if (!created_)
        create();
    if (createError_ || writeFailed_)
        return;
    // Bytes enough for a piece of their own go to the file as they are, not through a copy.
    if (bytes.size() >= piece) {
        writePiece();
        if (!writeFailed_)
            writeThrough(bytes);
        return;
    }
    bytes_ += bytes;
    if (bytes_.size() >= piece)
        writePiece();
}

void PageFileWriter::finish(const PageLines& lines) {
    write(lines);
    if (createError_)
        raiseCannotCreate(path_, createError_);
    if (!writeFailed_)
        writePiece();
    if (writeFailed_)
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
    const std::string folder = platform::folderPart(path);
    PageFileWriter(path, [&folder] { return platform::createFolders(folder); }).finish(lines);
}

} // namespace palvo
