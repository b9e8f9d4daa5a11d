/*
 * Takes the last run's search scripts apart again and hands their entries to this run's
 * ArchiveSearchData. The constructor reads the register, keeping the pieces' digests and each
 * link's place; readPiece then reads the pieces in rising number, only when replay needs them or
 * beforeWrite hears that one is about to be overwritten. Entries wait in pending_ under the last
 * run's place until replay takes them. A departure from the expected text throws NotSearchData,
 * which ends in fail(): from then on beforeWrite does nothing and replay returns false. Replays
 * have to come in rising order of those places.
 */
#include "archive/LastSearchData.h"

#include "archive/ArchiveFiles.h"
#include "archive/RawBytes.h"
#include "export/Sha256.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <charconv>
#include <string_view>
#include <utility>

namespace palvo {

namespace {

constexpr char entrySeparator = '\x1F';
constexpr char attachmentMark = '\x1E';

// What the search data was not read for: the last run's data is then not taken at all.
struct NotSearchData {};

// Reads the scripts as the search data writes them, and nothing else.
class ScriptReader {
public:
    explicit ScriptReader(std::string_view text) : text_(text) {}

    void expect(std::string_view literal) {
        if (text_.substr(at_, literal.size()) != literal)
            throw NotSearchData{};
        at_ += literal.size();
    }

    bool accept(char c) {
        if (at_ >= text_.size() || text_[at_] != c)
            return false;
        ++at_;
        return true;
    }

    // from_chars takes a minus sign but neither blanks nor a plus sign, and reports a missing
    // number as well as one beyond 64 bits, so both raise NotSearchData.
    std::int64_t integer() {
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
        if (error != std::errc())
            throw NotSearchData{};
        at_ = static_cast<std::size_t>(end - text_.data());
        return value;
    }

    std::optional<std::int64_t> optionalInteger() {
        if (at_ < text_.size() && (text_[at_] == ',' || text_[at_] == ']'))
            return std::nullopt;
        return integer();
    }

    // A string literal, its escapes undone.
    std::string string() {
        expect("\"");
        std::string value;
        for (;;) {
            const std::size_t end = text_.find_first_of("\"\\", at_);
            if (end == std::string_view::npos)
                throw NotSearchData{};
            value.append(text_.substr(at_, end - at_));
            at_ = end + 1;
            if (text_[end] == '"')
                return value;
            if (at_ >= text_.size())
                throw NotSearchData{};
            switch (text_[at_++]) {
            case '"':
                value += '"';
                break;
            case '\\':
                value += '\\';
                break;
            case 'n':
                value += '\n';
                break;
            case 'r':
                value += '\r';
                break;
            // One byte, not a code point: \x1f gives the single byte 0x1F, which is entrySeparator
            // in a piece's texts.
            case 'x':
                value += static_cast<char>(hexDigits(2));
                break;
            case 'u':
                // Only the line and paragraph separators are written so.
                if (const std::uint32_t unit = hexDigits(4); unit == 0x2028 || unit == 0x2029)
                    value += unit == 0x2028 ? "\xE2\x80\xA8" : "\xE2\x80\xA9";
                else
                    throw NotSearchData{};
                break;
            default:
                throw NotSearchData{};
            }
        }
    }

    // The texts of a list of numbers, each maybe left out: "[1,,3]".
    template <typename Take>
    void numbers(Take take) {
        expect("[");
        if (accept(']'))
            return;
        do
            take(optionalInteger());
        while (accept(','));
        expect("]");
    }

    bool atEnd() const { return at_ == text_.size(); }

private:
    // Digits are read from the highest down: 2028 goes through 2, 32 and 514 to 8232, which is
    // 0x2028. Upper-case digits are refused, as hexDigitValue knows lower case alone.
    std::uint32_t hexDigits(std::size_t count) {
        if (text_.size() - at_ < count)
            throw NotSearchData{};
        std::uint32_t value = 0;
        for (std::size_t digit = 0; digit < count; ++digit) {
            const int nibble = hexDigitValue(text_[at_++]);
            if (nibble < 0)
                throw NotSearchData{};
            value = value * 16 + static_cast<std::uint32_t>(nibble);
        }
        return value;
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

// A list of numbers none of which is left out.
std::vector<std::int64_t> wholeNumbers(ScriptReader& script) {
    std::vector<std::int64_t> numbers;
    script.numbers([&numbers](std::optional<std::int64_t> value) {
        if (!value)
            throw NotSearchData{};
        numbers.push_back(*value);
    });
    return numbers;
}

// The file's bytes where it has the digest listed; raises NotSearchData where not.
std::string listedFile(const std::string& path, const std::string& digest) {
    if (!platform::fileExists(path))
        throw NotSearchData{};
    std::string bytes;
    try {
        bytes = archiveFileText(path);
    } catch (const Error&) {
        throw NotSearchData{};
    }
    // The digest is taken of the very bytes returned, so what is parsed later is what was
    // compared.
    if (sha256Of(bytes) != digest)
        throw NotSearchData{};
    return bytes;
}

std::string piecePath(std::int32_t number) {
    return "sok/stykke-" + std::to_string(number) + ".js";
}

} // namespace

LastSearchData::LastSearchData(const PathOf& pathOf, const ListedDigest& listedDigest, bool utc)
    : pathOf_(pathOf) {
    try {
        const std::optional<std::string> digest = listedDigest("sok/samtaler.js");
        if (!digest)
            throw NotSearchData{};
        const std::string text = listedFile(pathOf_("sok/samtaler.js"), *digest);
        ScriptReader script(text);
        script.expect("palvoSok.samtaler({\"utc\":");
        script.expect(utc ? "true" : "false");
        script.expect(",\"stykker\":");
        const std::int64_t pieces = script.integer();
        for (std::int32_t number = 1; number <= pieces; ++number) {
            std::optional<std::string> pieceDigest = listedDigest(piecePath(number));
            if (!pieceDigest)
                throw NotSearchData{};
            pieceDigests_.push_back(std::move(*pieceDigest));
        }
        script.expect(",\"samtaler\":[");
        if (!script.accept(']')) {
            do {
                script.expect("[");
                script.string(); // the title
                script.expect(",");
                // The place counts the links already held, so the first two different links get 0
                // and 1; the pieces' records name conversations by these places.
                byLink_.emplace(script.string(), static_cast<std::int32_t>(byLink_.size()));
                script.expect("]");
            } while (script.accept(','));
            script.expect("]");
        }
        script.expect("});\n");
        if (!script.atEnd())
            throw NotSearchData{};
    } catch (const NotSearchData&) {
        fail();
    }
}

// failed_ is what stops the loops over the pieces; piecesRead_ and pieceDigests_ stay as they are.
// What a half-read piece left in pending_ goes with the rest.
void LastSearchData::fail() {
    failed_ = true;
    pending_.clear();
    byLink_.clear();
}

// Pieces read already are passed over, since their files are no longer needed. For an unread one
// the pieces before it are read as well, because readPiece only goes forward: with 1 read, a write
// of stykke-3.js reads 2 and 3.
void LastSearchData::beforeWrite(const std::string& relativePath) {
    for (std::int32_t number = piecesRead_ + 1;
         !failed_ && number <= static_cast<std::int32_t>(pieceDigests_.size()); ++number)
        if (relativePath == piecePath(number)) {
            while (!failed_ && piecesRead_ < number)
                readPiece();
            return;
        }
}

// The next piece, its entries put with their conversations.
void LastSearchData::readPiece() {
    const std::int32_t number = piecesRead_ + 1;
    try {
        const std::string text = listedFile(pathOf_(piecePath(number)), pieceDigests_[number - 1]);
        ScriptReader script(text);
        script.expect("palvoSok.stykke(" + std::to_string(number) + ",");
        const std::string texts = script.string();
        script.expect(",");
        std::vector<std::optional<std::int64_t>> times;
        script.numbers([&times](std::optional<std::int64_t> time) { times.push_back(time); });
        script.expect(",");
        const std::vector<std::int64_t> records = wholeNumbers(script);
        script.expect(",");
        const std::vector<std::int64_t> offsets = wholeNumbers(script);
        script.expect(",");
        const std::int64_t count = script.integer();
        script.expect(");\n");
        // The sizes are checked before the loop indexes by them: records come in fours (place,
        // part, first number, count), offsets in pairs (entry, offset), and times has one place
        // for each entry.
        if (!script.atEnd() || records.size() % 4 != 0 || offsets.size() % 2 != 0 ||
            static_cast<std::int64_t>(times.size()) != count)
            throw NotSearchData{};

        std::size_t textAt = 0;
        std::size_t offsetAt = 0;
        // Times are differences to the last time given, and start anew from 0 in each piece:
        // [1000,,5] gives 1000, none and 1005.
        std::int64_t timeBase = 0;
        std::int32_t offset = 0;
        std::int64_t entry = 0;
        for (std::size_t record = 0; record < records.size(); record += 4) {
            const auto conversation = static_cast<std::int32_t>(records[record]);
            // Places may repeat, as a conversation can go on in another part or piece, but not go
            // back: replay takes a later place as the sign that a conversation is whole.
            if (conversation < lastSeen_)
                throw NotSearchData{};
            lastSeen_ = conversation;
            std::vector<Entry>& entries = pending_[conversation];
            for (std::int64_t at = 0; at < records[record + 3]; ++at, ++entry) {
                if (entry >= count || textAt > texts.size())
                    throw NotSearchData{};
                Entry taken;
                taken.part = static_cast<std::int32_t>(records[record + 1]);
                // A record 7, 2, 10, 3 gives place 7 the numbers 10, 11 and 12 of part 2.
                taken.number = static_cast<std::int32_t>(records[record + 2] + at);
                if (const std::optional<std::int64_t>& delta = times[entry]) {
                    timeBase += *delta;
                    taken.seconds = timeBase;
                }
                // An offset holds from the entry it is listed with until the next pair:
                // [0,3600,2,7200] gives entries 0 and 1 the offset 3600, and entry 2 the offset
                // 7200.
                while (offsetAt < offsets.size() && offsets[offsetAt] <= entry) {
                    offset = static_cast<std::int32_t>(offsets[offsetAt + 1]);
                    offsetAt += 2;
                }
                taken.offset = offset;
                std::size_t end = texts.find(entrySeparator, textAt);
                if (end == std::string::npos)
                    end = texts.size();
                std::string_view entryText(texts.data() + textAt, end - textAt);
                textAt = end + 1;
                taken.attachment = entryText.starts_with(attachmentMark);
                if (taken.attachment)
                    entryText.remove_prefix(1);
                taken.text = entryText;
                entries.push_back(std::move(taken));
            }
        }
        // The last text ends without a separator, and textAt then stands one past the size: for
        // two texts of one byte each the size is 3 and textAt goes 0, 2, 4. Any text or entry left
        // over refuses the piece.
        if (entry != count || textAt != texts.size() + 1)
            throw NotSearchData{};
        piecesRead_ = number;
    } catch (const NotSearchData&) {
        fail();
    }
}

bool LastSearchData::replay(const std::string& linkTarget, std::int32_t conversation,
                            ArchiveSearchData& search) {
    if (failed_)
        return false;
    const auto place = byLink_.find(linkTarget);
    if (place == byLink_.end())
        return false;
    const std::int32_t last = place->second;
    // A conversation's entries are whole once a later one's are read, or every piece is.
    while (!failed_ && lastSeen_ <= last &&
           piecesRead_ < static_cast<std::int32_t>(pieceDigests_.size()))
        readPiece();
    // A failure while reading has emptied byLink_, which leaves place invalid; it must not reach
    // the erase below.
    if (failed_)
        return false;
    pending_.erase(pending_.begin(), pending_.lower_bound(last));
    std::vector<Entry> entries;
    if (const auto found = pending_.find(last); found != pending_.end()) {
        entries = std::move(found->second);
        pending_.erase(found);
    }
    byLink_.erase(place);

    // Every return of false lies above, so the search has been given nothing in those cases. A
    // conversation known without entries still begins, and true is returned.
    search.beginConversation();
    std::int32_t part = 0;
    std::int32_t next = 0;
    std::optional<std::int64_t> seconds;
    std::int32_t offset = 0;
    for (const Entry& entry : entries) {
        // Within a run of consecutive numbers the part is given once: entries 5, 6 and 9 of part 1
        // call beginPart before 5 and before 9.
        if (entry.part != part || entry.number != next) {
            part = entry.part;
            search.beginPart(conversation, part, entry.number);
        }
        next = entry.number + 1;
        // A time is given only where it or its offset differs from the last one given; an entry
        // without a time gives none and leaves the remembered one in place.
        if (entry.seconds && (entry.seconds != seconds || entry.offset != offset)) {
            seconds = entry.seconds;
            offset = entry.offset;
            search.blockTime(*seconds, offset);
        }
        if (entry.attachment)
            search.attachmentEntry(entry.text);
        else
            search.textEntry(entry.text);
    }
    return true;
}

} // namespace palvo
