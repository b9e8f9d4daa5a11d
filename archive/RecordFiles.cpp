/*
 * Reads arkiv.json into an ArchiveRecord and a file of entry lines into RecordEntry values, and
 * either gives the whole file or throws. The small readers such as text() and integer() check that
 * a key is there and has the right type, and throw Unreadable with the reason alone, as they do
 * not know the file. selectionOf, runOf and conversationOf build the record's pieces from them.
 * readArchiveRecord then turns Unreadable and the JSON library's exceptions into an Error naming
 * the path, through unreadable(), which readRecordEntries uses for a bad line as well.
 */
#include "archive/RecordFiles.h"

#include "archive/ArchiveFiles.h"
#include "archive/EntryLine.h"
#include "archive/RawBytes.h"
#include "platform/Error.h"

#include <nlohmann/json.hpp>

namespace palvo {

namespace {

using nlohmann::json;

// What a file of the record could not be read for.
struct Unreadable {
    std::string reason;
};

// The reference points into object, so it holds only while the parsed document lives. A missing
// key is refused even where null is allowed: the optional readers want the key written with null.
const json& field(const json& object, const char* key) {
    if (!object.is_object())
        throw Unreadable{"an object was expected"};
    const auto at = object.find(key);
    if (at == object.end())
        throw Unreadable{std::string("\"") + key + "\" is missing"};
    return *at;
}

std::string text(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_string())
        throw Unreadable{std::string("\"") + key + "\" is not a text"};
    return value.get<std::string>();
}

std::optional<std::string> optionalText(const json& object, const char* key) {
    const json& value = field(object, key);
    if (value.is_null())
        return std::nullopt;
    return text(object, key);
}

// A number written with a fraction or exponent, such as 1.0, is a floating-point value to the
// library and is refused.
std::int64_t integer(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_number_integer())
        throw Unreadable{std::string("\"") + key + "\" is not an integer"};
    return value.get<std::int64_t>();
}

std::optional<std::int64_t> optionalInteger(const json& object, const char* key) {
    if (field(object, key).is_null())
        return std::nullopt;
    return integer(object, key);
}

bool boolean(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_boolean())
        throw Unreadable{std::string("\"") + key + "\" is not true or false"};
    return value.get<bool>();
}

std::vector<std::string> texts(const json& object, const char* key) {
    const json& value = field(object, key);
    if (!value.is_array())
        throw Unreadable{std::string("\"") + key + "\" is not a list"};
    std::vector<std::string> list;
    for (const json& item : value) {
        if (!item.is_string())
            throw Unreadable{std::string("\"") + key + "\" holds something other than texts"};
        list.push_back(item.get<std::string>());
    }
    return list;
}

RecordSelection selectionOf(const json& object) {
    RecordSelection selection;
    selection.text = text(object, "text");
    selection.conversations = texts(object, "conversations");
    selection.since = optionalText(object, "since");
    selection.until = optionalText(object, "until");
    return selection;
}

RecordRun runOf(const json& object) {
    RecordRun run;
    run.at = text(object, "at");
    run.program = text(object, "program");
    const json& store = field(object, "store");
    run.storePath = text(store, "path");
    // A null size leaves storeSize as RecordRun starts it.
    if (const std::optional<std::int64_t> size = optionalInteger(store, "size"))
        run.storeSize = static_cast<std::uint64_t>(*size);
    run.storeSha256 = text(store, "sha256");
    run.selection = selectionOf(field(object, "selection"));
    run.added = integer(object, "added");
    run.keptNotInStore = integer(object, "keptNotInStore");
    run.interrupted = boolean(object, "interrupted");
    return run;
}

RecordConversation conversationOf(const json& object) {
    RecordConversation conversation;
    conversation.contactNumber = text(object, "contactNumber");
    conversation.title = text(object, "title");
    conversation.earlierTitles = texts(object, "earlierTitles");
    conversation.folder = text(object, "folder");
    // The folder has to be a single name: "a/b", ".." and an empty text are refused, as joined to
    // a path they would lead elsewhere than to a folder directly below it.
    if (conversation.folder.empty() ||
        conversation.folder.find_first_of("/\\") != std::string::npos ||
        conversation.folder == "." || conversation.folder == "..")
        throw Unreadable{"\"folder\" is not a folder's name"};
    conversation.inStore = boolean(object, "inStore");
    // A record made before the digest was kept has none: its conversations are merged.
    if (object.contains("storeDigest"))
        conversation.storeDigest = optionalText(object, "storeDigest");
    // The texts read above are well-formed UTF-8, so a column whose own bytes were not is replaced
    // here by those bytes: "e6" under "title" makes the title the single byte 0xE6. Either name
    // may be missing, and its text then stands.
    if (const auto raw = object.find("bytes"); raw != object.end()) {
        if (!raw->is_object())
            throw Unreadable{"\"bytes\" is not an object"};
        for (const auto& [name, column] : {std::pair{"contactNumber", &conversation.contactNumber},
                                           std::pair{"title", &conversation.title}}) {
            if (!raw->contains(name))
                continue;
            std::optional<std::string> bytes = bytesOfHex(text(*raw, name));
            if (!bytes)
                throw Unreadable{"\"bytes\" holds something other than pairs of hexadecimal "
                                 "digits"};
            *column = std::move(*bytes);
        }
    }
    const json& parts = field(object, "partList");
    if (!parts.is_array())
        throw Unreadable{"\"partList\" is not a list"};
    for (const json& item : parts) {
        RecordPart part;
        part.entries = static_cast<std::int32_t>(integer(item, "entries"));
        part.attachments = static_cast<std::int32_t>(integer(item, "attachments"));
        part.kept = static_cast<std::int32_t>(integer(item, "keptNotInStore"));
        part.first = optionalInteger(item, "firstUtcMs");
        part.last = optionalInteger(item, "lastUtcMs");
        conversation.parts.push_back(part);
    }
    return conversation;
}

[[noreturn]] void unreadable(const std::string& path, const std::string& reason) {
    throw Error("the archive's record \"" + path + "\" does not read: " + reason);
}

} // namespace

ArchiveRecord readArchiveRecord(const std::string& path) {
    // Outside the try: an Error from the reading itself reaches the caller unchanged.
    const std::string bytes = archiveFileText(path);
    ArchiveRecord record;
    try {
        const json document = json::parse(bytes);
        if (text(document, "format") != "palvo-arkiv")
            throw Unreadable{"\"format\" is not \"palvo-arkiv\""};
        // The version is checked before the fields below, so that a record of a newer format is
        // reported as newer and not as lacking some field. This Error is of neither type caught
        // below and passes on as it is; an older version is read on.
        const std::int64_t version = integer(document, "formatVersion");
        if (version > ArchiveRecord::formatVersion)
            throw Error("the archive's record \"" + path + "\" is of format version " +
                        std::to_string(version) + ", newer than this program reads (" +
                        std::to_string(ArchiveRecord::formatVersion) +
                        "); use a newer version of the program");
        record.timeZone = text(document, "timeZone");
        record.partSize = static_cast<std::int32_t>(integer(document, "partSize"));
        if (record.partSize < 1)
            throw Unreadable{"\"partSize\" is below 1"};
        record.nextEntryNumber = integer(document, "nextEntryNumber");
        // Runs and conversations are converted in the file's order; one that does not read gives
        // up the whole record.
        for (const json& run : field(document, "runs"))
            record.runs.push_back(runOf(run));
        for (const json& conversation : field(document, "conversations"))
            record.conversations.push_back(conversationOf(conversation));
    } catch (const json::exception& error) {
        unreadable(path, error.what());
    } catch (const Unreadable& error) {
        unreadable(path, error.reason);
    }
    return record;
}

// A line break ends a line and does not start one: "a\nb\n" moves at through 0, 2 and 4 and gives
// two lines, and a last line without its break is read too. An empty file gives no entries; one
// bad line refuses the file.
std::vector<RecordEntry> readRecordEntries(const std::string& path) {
    const std::string bytes = archiveFileText(path);
    std::vector<RecordEntry> entries;
    std::size_t lineNumber = 0;
    for (std::size_t at = 0; at < bytes.size();) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        ++lineNumber;
        try {
            entries.push_back(entryOfLine(std::string_view(bytes).substr(at, end - at)));
        } catch (const EntryLineError& error) {
            unreadable(path, "line " + std::to_string(lineNumber) + ": " + error.reason);
        }
        at = end + 1;
    }
    return entries;
}

} // namespace palvo
