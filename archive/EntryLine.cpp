/*
 * Turns one line of the archive's record into an entry by one of two routes. WrittenLine first
 * tries to match the exact member order and spelling that the archive writes; at the first
 * mismatch it gives up and nothing it read is kept. The line then starts again in EntryHandler,
 * which takes members in any order, passes over unknown ones of the entry and throws an
 * EntryLineError that says what is wrong. Both routes share the state names and the lookup of raw
 * columns, and both put the decoded bytes in last, over the text they replace.
 */
#include "archive/EntryLine.h"

#include "archive/RawBytes.h"
#include "platform/Utf8Sequence.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>

namespace palvo {

namespace {

using nlohmann::json;

// The fields every entry has, one bit each.
enum Field : std::uint32_t {
    id = 1 << 0,
    part = 1 << 1,
    block = 1 << 2,
    opensBlock = 1 << 3,
    contactNumber = 1 << 4,
    timestamp = 1 << 5,
    utcMs = 1 << 6,
    direction = 1 << 7,
    group = 1 << 8,
    inStore = 1 << 9,
    firstArchived = 1 << 10,
    lastSeenInStore = 1 << 11,
    fileName = 1 << 12,
    serverId = 1 << 13,
    state = 1 << 14,
    copy = 1 << 15,
    size = 1 << 16,
    sha256 = 1 << 17,
    reason = 1 << 18,
};
// Bits 0 to 11, or 0xFFF: id up to lastSeenInStore. The masks rest on the order of the enum, so a
// new common field has to go before fileName and both shifts have to move with it.
constexpr std::uint32_t entryFields = (1 << 12) - 1;
// Bits 12 to 18, or 0x7F000: 0x7FFFF without the twelve common bits.
constexpr std::uint32_t attachmentFields = ((1 << 19) - 1) & ~entryFields;

// Read for two purposes: finish() looks here for required fields that did not come, and known()
// for names that may not hold an array. The members "text", "attachment", "bytes" and "time" have
// no bit and are handled by name.
constexpr std::pair<const char*, Field> fieldNames[] = {
    {"id", id},
    {"part", part},
    {"block", block},
    {"opensBlock", opensBlock},
    {"contactNumber", contactNumber},
    {"timestamp", timestamp},
    {"utcMs", utcMs},
    {"direction", direction},
    {"group", group},
    {"inStore", inStore},
    {"firstArchived", firstArchived},
    {"lastSeenInStore", lastSeenInStore},
    {"fileName", fileName},
    {"serverId", serverId},
    {"state", state},
    {"copy", copy},
    {"size", size},
    {"sha256", sha256},
    {"reason", reason},
};

// Puts the key in quotes before the message, so that fault("size", "is below 0") reads: "size" is
// below 0.
[[noreturn]] void fault(const std::string& key, const char* what) {
    throw EntryLineError{"\"" + key + "\" " + what};
}

std::string bytesOf(const std::string& hex) {
    std::optional<std::string> bytes = bytesOfHex(hex);
    if (!bytes)
        throw EntryLineError{"\"bytes\" holds something other than pairs of hexadecimal digits"};
    return std::move(*bytes);
}

// The column of the entry that a member of its "bytes" names; none for another name.
std::string* rawColumn(RecordEntry& entry, std::string_view name) {
    // "copy" names a column only when the entry has a copy path; with a null copy there is no
    // string to overwrite. The parser's route ignores a name without a column, while WrittenLine
    // gives the line up.
    return name == "contactNumber"                   ? &entry.contactNumber
           : name == "timestamp"                     ? &entry.timestamp
           : name == "group"                         ? &entry.group
           : name == "text"                          ? &entry.text
           : name == "fileName"                      ? &entry.attachment.fileName
           : name == "serverId"                      ? &entry.attachment.serverId
           : name == "copy" && entry.attachment.copy ? &*entry.attachment.copy
                                                     : nullptr;
}

// Returns none rather than throwing, because WrittenLine has to be able to fall back to the
// parser; stateOf turns the same none into an error.
std::optional<AttachmentState> stateNamed(std::string_view name) {
    if (name == "downloaded")
        return AttachmentState::downloaded;
    if (name == "onServer")
        return AttachmentState::onServer;
    if (name == "notCopied")
        return AttachmentState::notCopied;
    return std::nullopt;
}

AttachmentState stateOf(const std::string& name) {
    if (const std::optional<AttachmentState> state = stateNamed(name))
        return *state;
    throw EntryLineError{"\"state\" is not one of downloaded, onServer, notCopied"};
}

// Fills the entry from the parser's events: the entry's object, its attachment's and its
// bytes' objects; any other member is passed over whole.
class EntryHandler : public nlohmann::json_sax<json> {
public:
    // The entry is held by reference and filled during the parse, so it must outlive the handler.
    // finish() moves it out and may be called once, after the parse.
    explicit EntryHandler(RecordEntry& entry) : entry_(entry) {}

    // The checks wait until the whole line has been parsed, since members may come in any order
    // and only the end shows which are missing or whether text and attachment both came.
    RecordEntry finish() {
        if (!hasText_ && !entry_.isAttachment)
            throw EntryLineError{"\"text\" is missing"};
        if (hasText_ && entry_.isAttachment)
            throw EntryLineError{"an entry has both \"text\" and \"attachment\""};
        // A text entry needs 0xFFF, an attachment 0x7FFFF. A null in an optional field sets its
        // bit too, so leaving the member out is an error where null is not.
        const std::uint32_t wanted = entryFields | (entry_.isAttachment ? attachmentFields : 0);
        for (const auto& [name, bit] : fieldNames)
            if ((wanted & bit) && !(seen_ & bit))
                fault(name, "is missing");
        if (entry_.part < 1)
            throw EntryLineError{"\"part\" is below 1"};
        // Done last because "bytes" may stand before the fields it replaces, and "copy" can be
        // looked up only once its own value is known. For a name given twice the later value wins.
        for (const auto& [name, hex] : raw_)
            if (std::string* column = rawColumn(entry_, name))
                *column = bytesOf(hex);
        return std::move(entry_);
    }

    bool null() override { return take(Kind::null, nullptr, 0, false); }
    bool boolean(bool value) override { return take(Kind::boolean, nullptr, 0, value); }
    bool number_integer(number_integer_t value) override {
        return take(Kind::integer, nullptr, value, false);
    }
    // The parser reports integers without a minus sign here and negative ones through
    // number_integer. A value above INT64_MAX would turn negative in the cast, so it becomes
    // Kind::other: an integer field refuses it, an unknown member still passes.
    bool number_unsigned(number_unsigned_t value) override {
        if (value > static_cast<number_unsigned_t>(INT64_MAX))
            return take(Kind::other, nullptr, 0, false);
        return take(Kind::integer, nullptr, static_cast<std::int64_t>(value), false);
    }
    // Even 1.0 is no integer to the record, so a fraction or exponent is refused wherever an
    // integer is expected.
    bool number_float(number_float_t, const string_t&) override {
        return take(Kind::other, nullptr, 0, false);
    }
    bool string(string_t& value) override { return take(Kind::text, &value, 0, false); }
    bool binary(binary_t&) override { return take(Kind::other, nullptr, 0, false); }

    // At depth 0 the object is the entry itself. Inside the entry only "attachment" and "bytes"
    // are entered; another object is passed over by counting its levels. For a required field such
    // as "id" this means that finish() reports it as missing.
    bool start_object(std::size_t) override {
        if (skipping_ > 0 || depth_ > 0) {
            const Object inside = within();
            if (skipping_ == 0 && inside == Object::entry && key_ == "attachment") {
                // Set when the object opens, not when its fields arrive, so an empty attachment is
                // still one and finish() asks for its seven fields.
                entry_.isAttachment = true;
                push(Object::attachment);
                return true;
            }
            if (skipping_ == 0 && inside == Object::entry && key_ == "bytes") {
                push(Object::bytes);
                return true;
            }
            // The attachment and the bytes hold plain values only, so an object inside them is an
            // error even under an unknown name.
            if (skipping_ == 0 && inside != Object::entry)
                fault(key_, "is not what its field holds");
            ++skipping_;
            return true;
        }
        push(Object::entry);
        return true;
    }
    // Closes the innermost skipped level first; depth_ falls only when an object that was entered
    // ends. The parser delivers starts and ends in pairs, which keeps both counters at or above 0.
    bool end_object() override {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        --depth_;
        return true;
    }
    // No field of the record is an array. One is accepted only as an unknown member of the entry,
    // or within such a member, and is then passed over.
    bool start_array(std::size_t) override {
        if (depth_ == 0)
            throw EntryLineError{"an object was expected"};
        if (skipping_ == 0 && within() != Object::entry)
            fault(key_, "is not what its field holds");
        if (skipping_ == 0 && known(key_))
            fault(key_, "is not what its field holds");
        ++skipping_;
        return true;
    }
    // An array that start_array let through has raised skipping_, so there is no depth_ to lower
    // here.
    bool end_array() override {
        --skipping_;
        return true;
    }
    // Keys inside a skipped member are dropped. The key is copied because the value arrives in a
    // later event, and both take() and fault() need the name then.
    bool key(string_t& value) override {
        if (skipping_ == 0)
            key_ = value;
        return true;
    }
    // Throwing here gives callers the same error type for broken JSON as for a wrong field.
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        throw EntryLineError{error.what()};
    }

private:
    enum class Kind { null, boolean, integer, text, other };
    enum class Object { entry, attachment, bytes };

    // The depth stays at 2 or less: the entry, then its attachment or its bytes, which open
    // nothing further. The three slots of objects_ are therefore enough.
    void push(Object object) { objects_[depth_++] = object; }
    Object within() const { return objects_[depth_ - 1]; }

    // "time" is listed although take() does not store it: its plain values are ignored, but an
    // array under that name is refused.
    static bool known(const std::string& key) {
        for (const auto& [name, bit] : fieldNames)
            if (key == name)
                return true;
        return key == "text" || key == "attachment" || key == "bytes" || key == "time";
    }

    // A value of a field: where it is one of the entry's, it must be of the field's type.
    bool take(Kind kind, std::string* text, std::int64_t integer, bool boolean) {
        // A plain value inside a skipped member needs no counting, as it opens no level.
        if (skipping_ > 0)
            return true;
        // Catches a line that is a bare value, such as 5 or null, before within() would read the
        // slot below the first.
        if (depth_ == 0)
            throw EntryLineError{"an object was expected"};
        const Object inside = within();
        // Names and hexadecimal text are only collected here; finish() decides which column they
        // belong to and decodes them.
        if (inside == Object::bytes) {
            if (kind != Kind::text)
                fault(key_, "in \"bytes\" is not a text");
            raw_.emplace_back(key_, std::move(*text));
            return true;
        }
        const auto textField = [&](std::string& into, Field bit) {
            if (kind != Kind::text)
                fault(key_, "is not a text");
            into = std::move(*text);
            seen_ |= bit;
        };
        // Null counts as seen: the field has to be present, but may say that there is no value.
        const auto optionalText = [&](std::optional<std::string>& into, Field bit) {
            if (kind == Kind::null)
                into.reset();
            else
                textField(into.emplace(), bit);
            seen_ |= bit;
        };
        const auto integerField = [&](std::int64_t& into, Field bit) {
            if (kind != Kind::integer)
                fault(key_, "is not an integer");
            into = integer;
            seen_ |= bit;
        };
        const auto booleanField = [&](bool& into, Field bit) {
            if (kind != Kind::boolean)
                fault(key_, "is not true or false");
            into = boolean;
            seen_ |= bit;
        };
        std::int64_t number = 0;
        if (inside == Object::attachment) {
            RecordAttachment& attachment = entry_.attachment;
            if (key_ == "fileName") {
                textField(attachment.fileName, fileName);
            } else if (key_ == "serverId") {
                textField(attachment.serverId, serverId);
            } else if (key_ == "state") {
                // The name goes through a local string because the entry stores the enum; an
                // unknown name ends in stateOf's error.
                std::string name;
                textField(name, state);
                attachment.state = stateOf(name);
            } else if (key_ == "copy") {
                optionalText(attachment.copy, copy);
            } else if (key_ == "size") {
                // Null means that the size is not known and is kept apart from 0. A number is
                // checked for its sign before the cast, since -1 would otherwise become the
                // largest unsigned value.
                if (kind == Kind::null) {
                    attachment.size.reset();
                } else {
                    integerField(number, size);
                    if (number < 0)
                        fault(key_, "is below 0");
                    attachment.size = static_cast<std::uint64_t>(number);
                }
                seen_ |= size;
            } else if (key_ == "sha256") {
                optionalText(attachment.sha256, sha256);
            } else if (key_ == "reason") {
                optionalText(attachment.reason, reason);
            }
            return true;
        }
        if (key_ == "id") {
            textField(entry_.id, id);
        } else if (key_ == "part") {
            integerField(number, part);
            entry_.part = static_cast<std::int32_t>(number);
        } else if (key_ == "block") {
            textField(entry_.block, block);
        } else if (key_ == "opensBlock") {
            booleanField(entry_.opensBlock, opensBlock);
        } else if (key_ == "contactNumber") {
            textField(entry_.contactNumber, contactNumber);
        } else if (key_ == "timestamp") {
            textField(entry_.timestamp, timestamp);
        } else if (key_ == "utcMs") {
            if (kind == Kind::null) {
                entry_.utcMs.reset();
            } else {
                integerField(number, utcMs);
                entry_.utcMs = number;
            }
            seen_ |= utcMs;
        } else if (key_ == "direction") {
            integerField(number, direction);
            entry_.direction = static_cast<std::int32_t>(number);
        } else if (key_ == "group") {
            textField(entry_.group, group);
        } else if (key_ == "text") {
            // Text is tracked by its own flag instead of a bit, as it is required only when there
            // is no attachment and forbidden when there is one.
            if (kind != Kind::text)
                fault(key_, "is not a text");
            entry_.text = std::move(*text);
            hasText_ = true;
        } else if (key_ == "inStore") {
            booleanField(entry_.inStore, inStore);
        } else if (key_ == "firstArchived") {
            textField(entry_.firstArchived, firstArchived);
        } else if (key_ == "lastSeenInStore") {
            optionalText(entry_.lastSeenInStore, lastSeenInStore);
        } else if (key_ == "attachment" || key_ == "bytes") {
            // A plain value reached one of the two members that must be objects; null is refused
            // as well.
            fault(key_, "is not an object");
        }
        // A name that matched nothing lands here and is ignored, "time" among them: the instant is
        // taken from utcMs.
        return true;
    }

    RecordEntry& entry_;
    // The objects now open, outermost first; only the first depth_ slots count.
    Object objects_[3] = {};
    int depth_ = 0;
    int skipping_ = 0; // the depth inside a member passed over
    std::string key_;
    // One bit of Field for each field met so far, compared with the wanted mask in finish().
    std::uint32_t seen_ = 0;
    bool hasText_ = false;
    std::vector<std::pair<std::string, std::string>> raw_;
};

// A line exactly as the archive writes it, read field after field without a parser: most
// lines of an update are read so. Any other form, valid or not, is left to the parser.
class WrittenLine {
public:
    // Only a view is kept, so the line's characters must stay in place until read() is done.
    explicit WrittenLine(std::string_view line) : line_(line) {}

    // Follows appendEntryLine member by member. A change of order or spelling there has to be made
    // here as well; otherwise the lines are still read, but by the slower parser. None means only
    // that the form differs, not that the line is wrong.
    std::optional<RecordEntry> read() {
        RecordEntry entry;
        std::int64_t number = 0;
        // The range is checked before the cast below, so the part keeps its value in 32 bits.
        if (!(literal("{\"id\":") && text(entry.id) && literal(",\"part\":") && integer(number) &&
              number >= 1 && number <= INT32_MAX))
            return std::nullopt;
        entry.part = static_cast<std::int32_t>(number);
        std::optional<std::string> time;
        // The time is read only to get past it and check its form; the entry keeps utcMs, from
        // which the writer derives it.
        if (!(literal(",\"block\":") && text(entry.block) && literal(",\"opensBlock\":") &&
              boolean(entry.opensBlock) && literal(",\"contactNumber\":") &&
              text(entry.contactNumber) && literal(",\"timestamp\":") && text(entry.timestamp) &&
              literal(",\"utcMs\":") && optionalInteger(entry.utcMs) && literal(",\"time\":") &&
              optionalText(time) && literal(",\"direction\":") && integer(number) &&
              number >= INT32_MIN && number <= INT32_MAX))
            return std::nullopt;
        entry.direction = static_cast<std::int32_t>(number);
        if (!(literal(",\"group\":") && text(entry.group)))
            return std::nullopt;
        // A literal that does not match leaves the position alone, so the test for "text" below
        // starts at the same comma.
        if (literal(",\"attachment\":{\"fileName\":")) {
            entry.isAttachment = true;
            RecordAttachment& attachment = entry.attachment;
            std::string state;
            std::optional<std::int64_t> size;
            if (!(text(attachment.fileName) && literal(",\"serverId\":") &&
                  text(attachment.serverId) && literal(",\"state\":") && text(state) &&
                  knownState(state, attachment.state) && literal(",\"copy\":") &&
                  optionalText(attachment.copy) && literal(",\"size\":") && optionalInteger(size) &&
                  (!size || *size >= 0) && literal(",\"sha256\":") &&
                  optionalText(attachment.sha256) && literal(",\"reason\":") &&
                  optionalText(attachment.reason) && literal("}")))
                return std::nullopt;
            if (size)
                attachment.size = static_cast<std::uint64_t>(*size);
        } else if (!(literal(",\"text\":") && text(entry.text))) {
            return std::nullopt;
        }
        if (!(literal(",\"inStore\":") && boolean(entry.inStore) &&
              literal(",\"firstArchived\":") && text(entry.firstArchived) &&
              literal(",\"lastSeenInStore\":") && optionalText(entry.lastSeenInStore)))
            return std::nullopt;
        // The writer adds this member only when a column needs it, and then with at least one
        // name, hence a loop that reads before it tests for a comma.
        if (literal(",\"bytes\":{")) {
            do {
                std::string name;
                std::string hex;
                if (!(text(name) && literal(":") && text(hex)))
                    return std::nullopt;
                std::string* column = rawColumn(entry, name);
                std::optional<std::string> bytes = bytesOfHex(hex);
                // Left to the parser's route, which ignores an unknown name and reports bad digits
                // by a message.
                if (!column || !bytes)
                    return std::nullopt;
                *column = std::move(*bytes);
            } while (literal(","));
            if (!literal("}"))
                return std::nullopt;
        }
        // The entry must fill the line exactly. With a line break still at the end this test
        // fails, and the parser, which skips white space, reads the line instead.
        if (!literal("}") || at_ != line_.size())
            return std::nullopt;
        return entry;
    }

private:
    // Moves on only after a full match. The position never passes the end of the line, which
    // substr needs in order not to throw.
    bool literal(std::string_view expected) {
        if (line_.substr(at_, expected.size()) != expected)
            return false;
        at_ += expected.size();
        return true;
    }

    // A string with the escapes the archive writes: \" \\ \n \r \t and \u00XX.
    bool text(std::string& out) {
        if (!literal("\""))
            return false;
        out.clear();
        for (;;) {
            // Gathers the longest stretch without quote, backslash or control character, so that
            // ordinary text is appended in one go.
            std::size_t end = at_;
            while (end < line_.size() && line_[end] != '"' && line_[end] != '\\' &&
                   static_cast<unsigned char>(line_[end]) >= 0x20) {
                if (static_cast<unsigned char>(line_[end]) < 0x80) {
                    ++end;
                    continue;
                }
                // JSON is UTF-8: a line that is not is the parser's to refuse.
                const Utf8Sequence sequence = firstUtf8Sequence(line_.substr(end));
                if (!sequence.wellFormed)
                    return false;
                end += sequence.length;
            }
            out.append(line_.substr(at_, end - at_));
            at_ = end;
            // The line ended inside the string, or a raw control character stands in it, which
            // JSON does not allow.
            if (at_ >= line_.size() || static_cast<unsigned char>(line_[at_]) < 0x20)
                return false;
            if (line_[at_++] == '"')
                return true;
            if (at_ >= line_.size())
                return false;
            switch (line_[at_++]) {
            case '"':
                out += '"';
                break;
            case '\\':
                out += '\\';
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'u': {
                if (!literal("00") || at_ + 2 > line_.size())
                    return false;
                const int high = hexDigitValue(line_[at_]);
                const int low = hexDigitValue(line_[at_ + 1]);
                if (high < 0 || high > 1 || low < 0)
                    return false;
                out += static_cast<char>(high * 16 + low);
                at_ += 2;
                break;
            }
            // Other escapes of JSON, such as \/ or \b, are valid but not written by the archive,
            // so the parser gets them.
            default:
                return false;
            }
        }
    }

    // Null without quotes is no value; a text that reads "null" starts with a quote and is taken
    // as text.
    bool optionalText(std::optional<std::string>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        return text(out.emplace());
    }

    bool integer(std::int64_t& out) {
        // JSON has no plus sign and no leading zeros, which from_chars would take.
        const std::size_t digits = at_ + (at_ < line_.size() && line_[at_] == '-' ? 1 : 0);
        // At least one digit must follow the optional minus: "0" and "-5" pass, "-" and "007" do
        // not.
        if (digits >= line_.size() || line_[digits] < '0' || line_[digits] > '9' ||
            (line_[digits] == '0' && digits + 1 < line_.size() && line_[digits + 1] >= '0' &&
             line_[digits + 1] <= '9'))
            return false;
        const auto [end, error] =
            std::from_chars(line_.data() + at_, line_.data() + line_.size(), out);
        // A number outside 64 bits, such as 9223372036854775808, ends the attempt here; the
        // parser's route then refuses it with the field's name.
        if (error != std::errc())
            return false;
        at_ = static_cast<std::size_t>(end - line_.data());
        // A fraction or an exponent makes the number no integer of the record's form.
        return at_ >= line_.size() || (line_[at_] != '.' && line_[at_] != 'e' && line_[at_] != 'E');
    }

    bool optionalInteger(std::optional<std::int64_t>& out) {
        if (literal("null")) {
            out.reset();
            return true;
        }
        return integer(out.emplace());
    }

    bool boolean(bool& out) {
        if (literal("true"))
            out = true;
        else if (literal("false"))
            out = false;
        else
            return false;
        return true;
    }

    // Reports through a bool so that it fits into the chain of conditions in read(); the state is
    // untouched when the name is unknown.
    static bool knownState(const std::string& name, AttachmentState& state) {
        const std::optional<AttachmentState> named = stateNamed(name);
        if (named)
            state = *named;
        return named.has_value();
    }

    std::string_view line_;
    // The next character to read; everything before it has been matched.
    std::size_t at_ = 0;
};

} // namespace

RecordEntry entryOfLine(std::string_view line) {
    if (std::optional<RecordEntry> written = WrittenLine(line).read())
        return std::move(*written);
    // A fresh entry, since the first attempt may have stopped halfway through its own.
    RecordEntry entry;
    EntryHandler handler(entry);
    // The result needs no test: the handler's events return true or throw, and a syntax error
    // throws from parse_error.
    json::sax_parse(line.begin(), line.end(), &handler);
    return handler.finish();
}

} // namespace palvo
