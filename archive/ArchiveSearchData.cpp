#include "archive/ArchiveSearchData.h"

#include "export/AttachmentLinks.h"
#include "platform/WellFormedUtf8.h"

#include <array>
#include <charconv>
#include <iterator>
#include <utility>

namespace palvo {

namespace {

// The two control characters that the texts of a piece are cut by: a unit separator between
// entries, a record separator before an attachment's file name.
constexpr char entrySeparator = '\x1F';
constexpr char attachmentMark = '\x1E';

void appendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// Whether a byte of well-formed UTF-8 text is written as it is inside a JavaScript string
// literal: all but the quote, the backslash, the control characters and the lead byte of the
// line and paragraph separators.
constexpr std::array<bool, 256> plainBytes = [] {
    std::array<bool, 256> plain{};
    for (std::size_t byte = 0x20; byte < 256; ++byte)
        plain[byte] = byte != '"' && byte != '\\' && byte != 0xE2;
    return plain;
}();

// Well-formed UTF-8 text as the inside of a JavaScript string literal. The separators are
// written as they are, so a text's own separators become spaces.
void appendEscaped(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (plainBytes[byte])
            continue;
        out.append(text.substr(run, at - run));
        run = at + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case static_cast<unsigned char>(entrySeparator):
        case static_cast<unsigned char>(attachmentMark):
            out += ' ';
            break;
        case 0xE2:
            // The line and paragraph separators end a line of script in older browsers.
            if (at + 2 < text.size() && text[at + 1] == '\x80' &&
                (text[at + 2] == '\xA8' || text[at + 2] == '\xA9')) {
                out += text[at + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                at += 2;
                run = at + 1;
            } else {
                out += text[at];
            }
            break;
        default:
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 0xF];
            break;
        }
    }
    out.append(text.substr(run));
}

// Store text, made well-formed as the pages make it, as the inside of a string literal.
void appendScriptText(std::string& out, std::string_view text, std::string& scratch) {
    scratch.clear();
    platform::appendWellFormedUtf8(scratch, text);
    appendEscaped(out, scratch);
}

void appendScriptString(std::string& out, std::string_view text, std::string& scratch) {
    out += '"';
    appendScriptText(out, text, scratch);
    out += '"';
}

} // namespace

ArchiveSearchData::ArchiveSearchData(WriteFile write, std::size_t pieceBytes)
    : write_(std::move(write)), pieceBytes_(pieceBytes) {
}

void ArchiveSearchData::beginPart(std::int32_t conversation, std::int32_t part,
                                  std::int32_t firstEntry) {
    closeRecord();
    conversation_ = conversation;
    part_ = part;
    nextEntry_ = firstEntry;
    recordFirst_ = firstEntry;
}

void ArchiveSearchData::blockTime(std::int64_t seconds, std::int32_t utcOffsetSeconds) {
    time_ = seconds;
    offset_ = utcOffsetSeconds;
}

void ArchiveSearchData::textEntry(std::string_view text) {
    addEntry(text, false);
}

void ArchiveSearchData::attachmentEntry(std::string_view fileName) {
    addEntry(fileName, true);
}

void ArchiveSearchData::addEntry(std::string_view text, bool attachment) {
    if (entries_ == 0) {
        // The texts come first in the piece's script, so they are written into it as they
        // come; the rest follows once the piece is full.
        // Room for the texts up to the size that ends a piece, reserved once for every piece.
        piece_.reserve(pieceBytes_ + pieceBytes_ / 16);
        piece_ = "palvoSok.stykke(";
        appendNumber(piece_, pieces_ + 1);
        piece_ += ",\"";
        textsBegin_ = piece_.size();
    } else {
        piece_ += entrySeparator;
        times_ += ',';
    }
    if (attachment)
        piece_ += attachmentMark;
    appendScriptText(piece_, text, scratch_);
    // An entry without a time leaves a hole in the array; the others count from the one
    // before.
    if (time_) {
        appendNumber(times_, *time_ - timeBase_);
        timeBase_ = *time_;
        if (pieceOffset_ != offset_) {
            if (!offsets_.empty())
                offsets_ += ',';
            appendNumber(offsets_, entries_);
            offsets_ += ',';
            appendNumber(offsets_, offset_);
            pieceOffset_ = offset_;
        }
    }
    ++entries_;
    ++nextEntry_;
    if (piece_.size() - textsBegin_ >= pieceBytes_) {
        closeRecord();
        writePiece();
    }
}

void ArchiveSearchData::closeRecord() {
    const std::int32_t count = nextEntry_ - recordFirst_;
    if (count == 0)
        return;
    if (!records_.empty())
        records_ += ',';
    const std::int32_t record[] = {conversation_, part_, recordFirst_, count};
    for (std::size_t field = 0; field < std::size(record); ++field) {
        if (field > 0)
            records_ += ',';
        appendNumber(records_, record[field]);
    }
    recordFirst_ = nextEntry_;
}

void ArchiveSearchData::writePiece() {
    if (entries_ == 0)
        return;
    ++pieces_;
    piece_ += "\",[";
    piece_ += times_;
    piece_ += "],[";
    piece_ += records_;
    piece_ += "],[";
    piece_ += offsets_;
    piece_ += "],";
    appendNumber(piece_, entries_);
    piece_ += ");\n";
    write_("sok/stykke-" + std::to_string(pieces_) + ".js", piece_);
    entries_ = 0;
    piece_.clear();
    times_.clear();
    records_.clear();
    offsets_.clear();
    timeBase_ = 0;
    pieceOffset_.reset();
}

void ArchiveSearchData::finish(const std::vector<ArchivedConversation>& conversations, bool utc) {
    closeRecord();
    writePiece();
    std::string script = "palvoSok.samtaler({\"utc\":";
    script += utc ? "true" : "false";
    script += ",\"stykker\":" + std::to_string(pieces_) + ",\"samtaler\":[";
    bool first = true;
    for (const ArchivedConversation& conversation : conversations) {
        if (!std::exchange(first, false))
            script += ',';
        script += '[';
        appendScriptString(script, conversation.title, scratch_);
        script += ',';
        appendScriptString(script, handoverLinkTarget("samtaler/" + conversation.folder + "/"),
                           scratch_);
        script += ']';
    }
    script += "]});\n";
    write_("sok/samtaler.js", script);
}

} // namespace palvo
