/*
 * Writes the archive's record as JSON straight into a string, without a document in between: one
 * compact line for each entry, and an indented text for the runs and conversations. Small helpers
 * append a comma, a key and a value, so the order of the calls is the order of the members.
 * Strings are made well-formed UTF-8 before they are escaped. Where that changes a column that
 * must survive exactly, its original bytes follow in hexadecimal under "bytes", for the reader to
 * put back.
 */
#include "archive/JsonText.h"

#include "archive/RawBytes.h"
#include "platform/WellFormedUtf8.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <utility>

namespace palvo {

namespace {

constexpr char hexDigits[] = "0123456789abcdef";

// The longest 64-bit number takes 20 characters with its sign, so the buffer cannot be too small
// and the error code needs no test.
void appendNumber(std::string& out, std::int64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

void appendUnsigned(std::string& out, std::uint64_t value) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// ,"key":
void appendKey(std::string& out, std::string_view key, bool first = false) {
    // The first member of an object must have no comma before it; callers that have just written
    // the brace pass true.
    if (!first)
        out += ',';
    out += '"';
    out += key;
    out += "\":";
}

void appendText(std::string& out, std::string_view key, std::string_view text) {
    appendKey(out, key);
    appendJsonString(out, text);
}

void appendOptionalText(std::string& out, std::string_view key,
                        const std::optional<std::string>& text) {
    appendKey(out, key);
    if (text)
        appendJsonString(out, *text);
    else
        out += "null";
}

// The sign of the type picks the writer, so that an unsigned value above the signed range is not
// written as a negative number.
template <typename Number>
void appendOptionalNumber(std::string& out, std::string_view key,
                          const std::optional<Number>& number) {
    appendKey(out, key);
    if (!number)
        out += "null";
    else if constexpr (std::is_signed_v<Number>)
        appendNumber(out, *number);
    else
        appendUnsigned(out, *number);
}

void appendBool(std::string& out, std::string_view key, bool value) {
    appendKey(out, key);
    out += value ? "true" : "false";
}

bool isAscii(std::string_view text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// A text is well-formed when making it so changes nothing. The scratch string is handed in so that
// its memory serves several columns; plain ASCII avoids the copy altogether.
bool isWellFormed(std::string_view text, std::string& scratch) {
    if (isAscii(text))
        return true;
    scratch.clear();
    platform::appendWellFormedUtf8(scratch, text);
    return scratch == text;
}

// Well-formed UTF-8 as the inside of a JSON string: runs that need no escape go in whole.
void appendEscaped(std::string& out, std::string_view text) {
    // The start of the stretch not yet written. For a"b the quote at 1 flushes a, writes \" and
    // sets the start to 2; the b follows after the loop.
    std::size_t run = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        // The comparison uses the unsigned byte: as a signed char, the bytes of a multi-byte
        // character would be negative and be taken for control characters.
        if (byte >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(text.substr(run, at - run));
        run = at + 1;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else {
            out += "\\u00";
            out += hexDigits[byte >> 4];
            out += hexDigits[byte & 0xF];
        }
    }
    // The rest after the last escape, or the whole text if there was none.
    out.append(text.substr(run));
}

// These names are read back by stateNamed in EntryLine.cpp; a state added or renamed here must be
// changed there too, or its lines are refused.
const char* stateName(AttachmentState state) {
    switch (state) {
    case AttachmentState::downloaded:
        return "downloaded";
    case AttachmentState::onServer:
        return "onServer";
    case AttachmentState::notCopied:
        return "notCopied";
    }
    // Reached only by a value outside the enum, since the switch returns for each of its names.
    return "onServer";
}

// The columns that are no well-formed UTF-8, each as its bytes in hexadecimal.
using Column = std::pair<const char*, const std::string*>;

// The member is opened by the first column that needs it, so a record with only well-formed
// columns carries no "bytes" at all. For an entry, the names must be ones that rawColumn in
// EntryLine.cpp knows.
void appendRawBytes(std::string& out, std::initializer_list<Column> columns) {
    std::string scratch;
    bool any = false;
    for (const auto& [name, value] : columns) {
        if (isWellFormed(*value, scratch))
            continue;
        // The first column opens the object, later ones only add a comma; the flag also tells
        // whether there is a brace to close.
        out += any ? ",\"" : ",\"bytes\":{\"";
        any = true;
        out += name;
        out += "\":\"";
        out += hexOfBytes(*value);
        out += '"';
    }
    if (any)
        out += '}';
}

void appendRun(std::string& out, const RecordRun& run) {
    out += "    {\"at\":";
    appendJsonString(out, run.at);
    appendText(out, "program", run.program);
    appendKey(out, "store");
    out += '{';
    appendKey(out, "path", true);
    appendJsonString(out, run.storePath);
    appendOptionalNumber(out, "size", run.storeSize);
    appendText(out, "sha256", run.storeSha256);
    out += '}';
    appendKey(out, "selection");
    out += '{';
    appendKey(out, "text", true);
    appendJsonString(out, run.selection.text);
    appendKey(out, "conversations");
    out += '[';
    for (std::size_t at = 0; at < run.selection.conversations.size(); ++at) {
        if (at > 0)
            out += ',';
        appendJsonString(out, run.selection.conversations[at]);
    }
    out += ']';
    appendOptionalText(out, "since", run.selection.since);
    appendOptionalText(out, "until", run.selection.until);
    out += '}';
    appendKey(out, "added");
    appendNumber(out, run.added);
    appendKey(out, "keptNotInStore");
    appendNumber(out, run.keptNotInStore);
    appendBool(out, "interrupted", run.interrupted);
    out += '}';
}

// A missing instant is written as null, so the member is present either way.
void appendTime(std::string& out, std::string_view key, const std::optional<std::int64_t>& time,
                const ArchiveClock& clock) {
    appendKey(out, key);
    if (time)
        appendJsonString(out, clock.iso8601Of(*time));
    else
        out += "null";
}

void appendConversation(std::string& out, const RecordConversation& conversation,
                        const ArchiveClock& clock) {
    out += "    {\"contactNumber\":";
    appendJsonString(out, conversation.contactNumber);
    appendText(out, "title", conversation.title);
    appendKey(out, "earlierTitles");
    out += '[';
    for (std::size_t at = 0; at < conversation.earlierTitles.size(); ++at) {
        if (at > 0)
            out += ',';
        appendJsonString(out, conversation.earlierTitles[at]);
    }
    out += ']';
    appendText(out, "folder", conversation.folder);
    appendBool(out, "inStore", conversation.inStore);
    appendOptionalText(out, "storeDigest", conversation.storeDigest);
    appendKey(out, "entries");
    appendNumber(out, conversation.entries());
    appendKey(out, "attachments");
    appendNumber(out, conversation.attachments());
    appendKey(out, "keptNotInStore");
    appendNumber(out, conversation.kept());
    appendKey(out, "parts");
    // The number of parts only; their details follow in "partList", with first and last as
    // milliseconds rather than as written times.
    appendNumber(out, static_cast<std::int64_t>(conversation.parts.size()));
    appendTime(out, "first", conversation.first(), clock);
    appendTime(out, "last", conversation.last(), clock);
    appendKey(out, "partList");
    out += '[';
    for (std::size_t at = 0; at < conversation.parts.size(); ++at) {
        const RecordPart& part = conversation.parts[at];
        out += at > 0 ? ",{" : "{";
        appendKey(out, "entries", true);
        appendNumber(out, part.entries);
        appendKey(out, "attachments");
        appendNumber(out, part.attachments);
        appendKey(out, "keptNotInStore");
        appendNumber(out, part.kept);
        appendOptionalNumber(out, "firstUtcMs", part.first);
        appendOptionalNumber(out, "lastUtcMs", part.last);
        out += '}';
    }
    out += ']';
    // The number and the title as the store has them, which the next run compares.
    appendRawBytes(
        out, {{"contactNumber", &conversation.contactNumber}, {"title", &conversation.title}});
    out += '}';
}

} // namespace

// ASCII is well-formed already and is escaped directly. Other text is first made well-formed, and
// only then searched for characters to escape.
void appendJsonString(std::string& out, std::string_view text) {
    out += '"';
    if (isAscii(text)) {
        appendEscaped(out, text);
    } else {
        // Made well-formed in place; only a text with something to escape is copied out.
        const std::size_t begin = out.size();
        platform::appendWellFormedUtf8(out, text);
        const bool plain =
            std::all_of(out.begin() + static_cast<std::ptrdiff_t>(begin), out.end(), [](char c) {
                return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\';
            });
        if (!plain) {
            // The copy is needed: escaping makes the text longer while it is appended to the same
            // string, so it cannot be read from there at the same time.
            const std::string wellFormed = out.substr(begin);
            out.resize(begin);
            appendEscaped(out, wellFormed);
        }
    }
    out += '"';
}

// WrittenLine::read in EntryLine.cpp expects exactly these members in this order and without
// spaces. A line in another form is read by the slower parser, so the two functions should change
// together.
void appendEntryLine(std::string& out, const RecordEntry& entry, const ArchiveClock& clock) {
    out += "{\"id\":";
    appendJsonString(out, entry.id);
    appendKey(out, "part");
    appendNumber(out, entry.part);
    appendText(out, "block", entry.block);
    appendBool(out, "opensBlock", entry.opensBlock);
    appendText(out, "contactNumber", entry.contactNumber);
    appendText(out, "timestamp", entry.timestamp);
    appendOptionalNumber(out, "utcMs", entry.utcMs);
    // Written from the same value as utcMs, for people to read; the reader takes the instant from
    // utcMs and drops this one.
    appendTime(out, "time", entry.utcMs, clock);
    appendKey(out, "direction");
    appendNumber(out, entry.direction);
    appendText(out, "group", entry.group);
    // An entry has either an attachment or a text; the reader refuses a line with both or neither.
    if (entry.isAttachment) {
        const RecordAttachment& attachment = entry.attachment;
        appendKey(out, "attachment");
        out += "{\"fileName\":";
        appendJsonString(out, attachment.fileName);
        appendText(out, "serverId", attachment.serverId);
        appendText(out, "state", stateName(attachment.state));
        appendOptionalText(out, "copy", attachment.copy);
        appendOptionalNumber(out, "size", attachment.size);
        appendOptionalText(out, "sha256", attachment.sha256);
        appendOptionalText(out, "reason", attachment.reason);
        out += '}';
    } else {
        appendText(out, "text", entry.text);
    }
    appendBool(out, "inStore", entry.inStore);
    appendText(out, "firstArchived", entry.firstArchived);
    appendOptionalText(out, "lastSeenInStore", entry.lastSeenInStore);
    // Gives the list below a string to point to when there is no copy. It is static so that the
    // pointer does not depend on a temporary.
    static const std::string none;
    const RecordAttachment& attachment = entry.attachment;
    appendRawBytes(out, {{"contactNumber", &entry.contactNumber},
                         {"timestamp", &entry.timestamp},
                         {"group", &entry.group},
                         {"text", &entry.text},
                         {"fileName", &attachment.fileName},
                         {"serverId", &attachment.serverId},
                         // The copy's path is made of the names, and must name the file exactly.
                         {"copy", attachment.copy ? &*attachment.copy : &none}});
    // The only raw line break of the entry: those inside its strings are written as \n, so one
    // entry remains one line.
    out += "}\n";
}

// Builds the whole text in memory and returns it; nothing is written to disk here. The runs and
// conversations keep the order they have in the record.
std::string archiveRecordText(const ArchiveRecord& record, const ArchiveClock& clock) {
    std::string out = "{\n  \"format\": \"palvo-arkiv\",\n  \"formatVersion\": ";
    appendNumber(out, ArchiveRecord::formatVersion);
    out += ",\n  \"timeZone\": ";
    appendJsonString(out, record.timeZone);
    out += ",\n  \"partSize\": ";
    appendNumber(out, record.partSize);
    out += ",\n  \"nextEntryNumber\": ";
    appendNumber(out, record.nextEntryNumber);
    out += ",\n  \"runs\": [";
    for (std::size_t at = 0; at < record.runs.size(); ++at) {
        out += at > 0 ? ",\n" : "\n";
        appendRun(out, record.runs[at]);
    }
    // An empty list closes on the line where it opened; otherwise the bracket gets a line of its
    // own after the last item.
    out += record.runs.empty() ? "],\n" : "\n  ],\n";
    out += "  \"conversations\": [";
    for (std::size_t at = 0; at < record.conversations.size(); ++at) {
        out += at > 0 ? ",\n" : "\n";
        appendConversation(out, record.conversations[at], clock);
    }
    out += record.conversations.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

} // namespace palvo
