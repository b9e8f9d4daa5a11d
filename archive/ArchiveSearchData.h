// The archive's search data: every entry's text (an attachment by its file name), its time and
// its place among the parts, gathered as the parts are built and written in pieces as script
// files under sok/, which the search page loads from the disk where browsers fetch nothing.
#pragma once

#include "archive/ArchiveOverview.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class ArchiveSearchData {
public:
    // Writes one file of the archive, by its path relative to the archive's folder.
    using WriteFile = std::function<void(const std::string& relativePath, std::string_view bytes)>;

    // A piece is written once its texts hold this many bytes, so the memory holds one piece.
    explicit ArchiveSearchData(WriteFile write, std::size_t pieceBytes = std::size_t{4} << 20);

    // A conversation begins: entries before its first block carry no time.
    void beginConversation() noexcept { time_.reset(); }

    // Part `part` of conversation `conversation` (its place among the archive's conversations,
    // from 0) begins with its entry `firstEntry` (the anchor "m<firstEntry>").
    void beginPart(std::int32_t conversation, std::int32_t part, std::int32_t firstEntry);

    // A block begins: the whole seconds of its time stamp, and the offset from UTC it is shown
    // with.
    void blockTime(std::int64_t seconds, std::int32_t utcOffsetSeconds);

    void textEntry(std::string_view text);
    void attachmentEntry(std::string_view fileName);

    // After the last entry: the last piece, and the register of the conversations and pieces.
    void finish(const std::vector<ArchivedConversation>& conversations, bool utc);

private:
    void addEntry(std::string_view text, bool attachment);
    void closeRecord();
    void writePiece();

    WriteFile write_;
    std::size_t pieceBytes_;
    std::int32_t pieces_ = 0;

    std::int32_t conversation_ = 0;
    std::int32_t part_ = 0;
    std::int32_t nextEntry_ = 1;
    std::int32_t recordFirst_ = 1;
    std::optional<std::int64_t> time_;
    std::int32_t offset_ = 0;

    // The piece being gathered, each part as its script writes it: the script up to the end
    // of its texts, and the arrays that follow them.
    std::int32_t entries_ = 0;
    std::string piece_;
    std::size_t textsBegin_ = 0;
    std::string times_;
    std::string records_;
    std::string offsets_;
    std::int64_t timeBase_ = 0;
    std::optional<std::int32_t> pieceOffset_;
    std::string scratch_;
};

} // namespace palvo
