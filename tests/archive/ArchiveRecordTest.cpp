// The archive's record of a small store, whole: arkiv.json and a conversation's meldinger.jsonl
// as a program reads them back.
#include "archive/JsonText.h"
#include "archive/RecordFiles.h"
#include "export/Sha256.h"
#include "platform/Error.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/fixtures/CaseName.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFolders;
using test::fixedSettings;

// The text as a quoted JSON string, escaped by the archive's own function. The expected line of
// arkiv.json needs it for the store's path, which may hold backslashes.
std::string jsonText(const std::string& text) {
    std::string json;
    appendJsonString(json, text);
    return json;
}

// Four messages of one contact, and a second contact with none. The rows are not in the order of
// their times: the last one inserted is the second by time and becomes m2, the attachment at
// 1709283660000 becomes m3, and the row whose time stamp is 'x' comes last as m4. The last payload
// is "Takk" followed by FF, which no UTF-8 text can hold, and a zero byte.
const char* const recordStore = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName, ContactOrganization) VALUES
    ('4790000001', 'Kari', 'Nordmann', 'Regnskap'), ('4790000002', NULL, NULL, 'Firma');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('4790000001', 1709283600000, 1, 'Hei "Kari"' || char(10) || 'Ny linje', NULL, NULL, NULL),
    ('4790000001', 1709283660000, 0, 'f', 'g1', 'Kvittering.pdf', 's1'),
    ('4790000001', 'x', 0, 'f', 'g1', 'Borte.pdf', 's2'),
    ('4790000001', 1709283630000, 2, CAST(x'54616b6bff00' AS TEXT), NULL, NULL, NULL);
)sql";

// Compares whole lines, so a changed field order, a space or a null written another way fails
// here. The checks go from the entries of one conversation to the record of the whole archive, and
// then read both files back and write them again.
TEST(ArchiveRecord, ofASmallStoreIsWholeAndReadsBackExactly) {
    // Only the first attachment has a file in the download folder. It is therefore "downloaded",
    // with a copy, a digest and size 10, the length of "kvittering"; Borte.pdf has none and is
    // "onServer", with null in those fields.
    ArchiveFolders folders(recordStore, {{"s1/Kvittering.pdf", "kvittering"}});
    // With two entries to a part, m1 and m2 fill part 1 and m3 and m4 part 2. The next free entry
    // number is then 5.
    folders.run(fixedSettings(2));

    // The folder carries the conversation's title: the names, the number in brackets and the
    // organization. In the lines expected from it, 1709283600000 is 09:00:00 UTC and shows as
    // 10:00:00+01:00 in the fixed zone, and m4 belongs to the block that m3 opened.
    const std::string kari = "samtaler/Kari Nordmann (4790000001) Regnskap/meldinger.jsonl";
    const std::string made =
        R"("firstArchived":"2026-12-15T10:05:03+01:00","lastSeenInStore":null)";
    // A text that is no well-formed UTF-8 shows as the pages show it, and its bytes are kept.
    EXPECT_EQ(
        folders.lines(kari, "\n"),
        (std::vector<std::string>{
            R"({"id":"m1","part":1,"block":"m1","opensBlock":true,"contactNumber":"4790000001",)"
            R"("timestamp":"1709283600000","utcMs":1709283600000,)"
            R"("time":"2024-03-01T10:00:00+01:00","direction":1,"group":"",)"
            R"("text":"Hei \"Kari\"\nNy linje","inStore":true,)" +
                made + "}",
            R"({"id":"m2","part":1,"block":"m2","opensBlock":true,"contactNumber":"4790000001",)"
            R"("timestamp":"1709283630000","utcMs":1709283630000,)"
            R"("time":"2024-03-01T10:00:30+01:00","direction":2,"group":"",)"
            "\"text\":\"Takk\xEF\xBF\xBD\\u0000\",\"inStore\":true," +
                made + R"(,"bytes":{"text":"54616b6bff00"}})",
            R"({"id":"m3","part":2,"block":"m3","opensBlock":true,"contactNumber":"4790000001",)"
            R"("timestamp":"1709283660000","utcMs":1709283660000,)"
            R"("time":"2024-03-01T10:01:00+01:00","direction":0,"group":"g1",)"
            R"("attachment":{"fileName":"Kvittering.pdf","serverId":"s1","state":"downloaded",)"
            R"("copy":"vedlegg/s1/Kvittering.pdf","size":10,)"
            R"("sha256":"7cf862135012d58dcfdf841ce8ff686556df2b68b5de22c8ac2035696251f5bb",)"
            R"("reason":null},"inStore":true,)" +
                made + "}",
            // A time stamp that is no number, on an entry that continues its box.
            R"({"id":"m4","part":2,"block":"m3","opensBlock":false,"contactNumber":"4790000001",)"
            R"("timestamp":"x","utcMs":null,"time":null,"direction":0,"group":"g1",)"
            R"("attachment":{"fileName":"Borte.pdf","serverId":"s2","state":"onServer",)"
            R"("copy":null,"size":null,"sha256":null,"reason":null},"inStore":true,)" +
                made + "}"}));

    // The path lies in a temporary folder, so path, size and digest are taken from the store's
    // file itself. They are read after the run, so the check holds only while a run leaves that
    // file unchanged. In the parts expected below, the second begins and ends at 1709283660000,
    // because m4 has no time that could count; the contact without messages still has one part,
    // with no entries and null times.
    const std::string storeFile = test::utf8(folders.store.folder / "PalvoKVX.db");
    EXPECT_EQ(
        folders.lines("arkiv.json", "\n"),
        (std::vector<std::string>{
            "{", R"(  "format": "palvo-arkiv",)", R"(  "formatVersion": 1,)",
            R"(  "timeZone": "Europe/Oslo",)", R"(  "partSize": 2,)", R"(  "nextEntryNumber": 5,)",
            R"(  "runs": [)",
            R"~(    {"at":"2026-12-15T10:05:03+01:00","program":"palvo-export 1.0.0 (20)",)~"
            R"("store":{"path":)" +
                jsonText(storeFile) + R"(,"size":)" +
                std::to_string(fs::file_size(folders.store.folder / "PalvoKVX.db")) +
                R"(,"sha256":")" + sha256OfFile(storeFile) +
                R"("},"selection":{"text":"alle samtaler, alle datoer","conversations":[],)"
                R"("since":null,"until":null},"added":4,"keptNotInStore":0,"interrupted":false})",
            "  ],", R"(  "conversations": [)",
            R"(    {"contactNumber":"4790000001","title":"Kari Nordmann (4790000001) Regnskap",)"
            R"("earlierTitles":[],"folder":"Kari Nordmann (4790000001) Regnskap","inStore":true,)"
            R"("storeDigest":"966b32470909e22d78bdb79384ddf0b670fd156479bb120caac23bf844bb5568",)"
            R"("entries":4,"attachments":2,"keptNotInStore":0,"parts":2,)"
            R"("first":"2024-03-01T10:00:00+01:00","last":"2024-03-01T10:01:00+01:00",)"
            R"("partList":[{"entries":2,"attachments":0,"keptNotInStore":0,)"
            R"("firstUtcMs":1709283600000,"lastUtcMs":1709283630000},)"
            R"({"entries":2,"attachments":2,"keptNotInStore":0,)"
            R"("firstUtcMs":1709283660000,"lastUtcMs":1709283660000}]},)",
            R"(    {"contactNumber":"4790000002","title":"(4790000002) Firma","earlierTitles":[],)"
            R"("folder":"(4790000002) Firma","inStore":true,)"
            R"("storeDigest":"304a7ddb6d53d44984a195eeb56d4af06286c29fffa4c3c95fa01b7b89ef38f0",)"
            R"("entries":0,"attachments":0,)"
            R"("keptNotInStore":0,"parts":1,"first":null,"last":null,)"
            R"("partList":[{"entries":0,"attachments":0,"keptNotInStore":0,)"
            R"("firstUtcMs":null,"lastUtcMs":null}]})",
            "  ]", "}"}));

    // Read back and written again, both files are what they were, byte for byte.
    const ArchiveClock& clock = fixedSettings().clock;
    const std::string recordPath = test::utf8(folders.archive() / "arkiv.json");
    // The text is formed with a clock of the same fixed zone as the run's; another zone would give
    // other offsets and the bytes would differ.
    EXPECT_EQ(archiveRecordText(readArchiveRecord(recordPath), clock), test::readFile(recordPath));
    const std::string entriesPath = test::utf8(folders.archive() / test::pathOf(kari));
    std::string entries;
    // Each call adds one line with its line end, so the joined text can be compared with the whole
    // file.
    for (const RecordEntry& entry : readRecordEntries(entriesPath))
        appendEntryLine(entries, entry, clock);
    EXPECT_EQ(entries, test::readFile(entriesPath));
}

// A record that does not read, or of a newer format, names its file and why.
struct DamagedCase {
    // Becomes part of the test's name through test::caseName, so it must be unique in its suite
    // and made of characters GoogleTest accepts there.
    const char* name;
    std::string text;
    std::string error; // after the file's name in quotes
};

class DamagedRecord : public ::testing::TestWithParam<DamagedCase> {};

// Writes the text as arkiv.json in a folder of its own and expects the reader to raise Error. The
// whole message is compared, with the path in it, so a change of wording in the reader has to be
// made in the cases too.
TEST_P(DamagedRecord, isAnErrorNamingTheFile) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "arkiv.json";
    test::writeFile(file, GetParam().text);
    try {
        readArchiveRecord(test::utf8(file));
        // Without this a damaged record that reads would pass, as no check would be reached.
        FAIL() << "read";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the archive's record \"" + test::utf8(file) + "\" " + GetParam().error);
    }
}

// Ends after a comma, so that a case can add its remaining fields, or use it alone as a record cut
// short. It is 59 characters long, which is why that case expects the error at column 60; a change
// here moves the column.
const std::string validHead = R"({"format":"palvo-arkiv","formatVersion":1,"timeZone":"UTC",)";

// The cases for another format and a newer one leave out all remaining fields, so they pass only
// if format and version are judged before the rest is asked for. The number in quotes shows that a
// text is not converted to an integer, and "../x" that a folder may not lead out of its place. The
// wording after "[json.exception" is the JSON library's own and may change with it.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedRecord,
    ::testing::Values(
        DamagedCase{"cutShort", validHead,
                    "does not read: [json.exception.parse_error.101] parse error at line 1, "
                    "column 60: syntax error while parsing object key - unexpected end of "
                    "input; expected string literal"},
        DamagedCase{"newerFormat", R"({"format":"palvo-arkiv","formatVersion":2})",
                    "is of format version 2, newer than this program reads (1); use a newer "
                    "version of the program"},
        DamagedCase{"otherFormat", R"({"format":"other","formatVersion":1})",
                    "does not read: \"format\" is not \"palvo-arkiv\""},
        DamagedCase{"fieldOfAnotherType",
                    validHead + R"("partSize":"1000","nextEntryNumber":1,"runs":[],)"
                                R"("conversations":[]})",
                    "does not read: \"partSize\" is not an integer"},
        DamagedCase{"folderOutsideTheArchive",
                    validHead + R"("partSize":3,"nextEntryNumber":1,"runs":[],"conversations":[)"
                                R"({"contactNumber":"1","title":"t","earlierTitles":[],)"
                                R"("folder":"../x","inStore":true,"partList":[]}]})",
                    "does not read: \"folder\" is not a folder's name"}),
    test::caseName);

// An entry reads the same whether its line is in the form the archive writes or in any other
// that JSON allows: its fields in another order, spaces between them, other escapes.
TEST(EntryLines, readTheSameInAnyFormOfJson) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "meldinger.jsonl";
    test::writeFile(
        file,
        R"({"id":"m7","part":2,"block":"m6","opensBlock":false,"contactNumber":"1",)"
        R"("timestamp":"5","utcMs":5,"time":"1970-01-01T01:00:00+01:00","direction":1,)"
        R"("group":"g","attachment":{"fileName":"a\"\\\u0001.pdf","serverId":"s",)"
        R"("state":"downloaded","copy":"vedlegg/s/a.pdf","size":12,"sha256":null,"reason":null},)"
        R"("inStore":false,"firstArchived":"x","lastSeenInStore":"y","bytes":{"group":"67ff"}})"
        "\n"
        R"({ "lastSeenInStore" : "y", "firstArchived":"x", "inStore":false, "bytes":{"group":"67ff"},)"
        R"( "attachment":{"reason":null,"sha256":null,"size":12,"copy":"vedlegg\/s\/a.pdf",)"
        R"("state":"downloaded","serverId":"\u0073","fileName":"a\"\\\u0001.pdf"},"group":"g",)"
        R"("direction":1,"time":null,"utcMs":5,"timestamp":"5","contactNumber":"1",)"
        R"("opensBlock":false,"block":"m6","part":2,"id":"m7"})"
        "\n");
    const std::vector<RecordEntry> entries = readRecordEntries(test::utf8(file));
    // Stops the test here if a line is lacking, since the checks below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    // Equal although their "time" fields differ: the instant is in "utcMs", which is 5 in both.
    EXPECT_EQ(entries[0], entries[1]);
    // The bytes win over the shown text: "group" says "g", but 67ff under "bytes" gives the letter
    // g followed by the byte FF.
    EXPECT_EQ(entries[0].group, "g\xFF");
    // The escapes are resolved: a quote, a backslash and the control character 1 stand in the name
    // itself.
    EXPECT_EQ(entries[0].attachment.fileName, "a\"\\\x01.pdf");
}

// A line of meldinger.jsonl that is no entry names its line and why; a field the program does
// not know is passed over.
struct EntryLineCase {
    const char* name;
    std::string line;
    std::string error; // none: the line reads
};

// The suite's full name is Lines/EntryLines, from the prefix given when it is instantiated, so it
// stays apart from the plain EntryLines test above.
class EntryLines : public ::testing::TestWithParam<EntryLineCase> {};

// The fields before an entry's content, with a comma at the end so that a case can put "text",
// "attachment" or something faulty after them. It is 134 characters long and the column expected
// by notUtf8 is counted from it.
const std::string entryHead = R"({"id":"m1","part":1,"block":"m1","opensBlock":true,)"
                              R"("contactNumber":"1","timestamp":"5","utcMs":5,"time":null,)"
                              R"("direction":0,"group":"",)";
// The closing brace is left to the case, so that "bytes" can still be added after these fields.
const std::string entryTail =
    R"("inStore":true,"firstArchived":"2026-12-15T10:05:03+01:00","lastSeenInStore":null)";

TEST_P(EntryLines, readOrNameTheirFault) {
    test::TempFolder folder;
    const std::filesystem::path file = folder.path() / "meldinger.jsonl";
    const std::string good = entryHead + R"("text":"a",)" + entryTail + "}";
    test::writeFile(file, good + "\n" + GetParam().line + "\n");
    try {
        const std::vector<RecordEntry> entries = readRecordEntries(test::utf8(file));
        // Fails for a line that reads although its case expects an error.
        EXPECT_EQ(GetParam().error, "") << "read";
        EXPECT_EQ(entries.size(), 2u);
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), "the archive's record \"" + test::utf8(file) +
                                                 "\" does not read: line 2: " + GetParam().error);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, EntryLines,
    ::testing::Values(
        EntryLineCase{"unknownFieldsPassedOver",
                      entryHead + R"("text":"a","later":{"x":[1,{"y":2}]},)" + entryTail + "}", ""},
        EntryLineCase{"notUtf8", entryHead + "\"text\":\"\xFF\"," + entryTail + "}",
                      "[json.exception.parse_error.101] parse error at line 1, column 143: syntax "
                      "error while parsing value - invalid string: ill-formed UTF-8 byte; last "
                      "read: '\"\xFF'"},
        EntryLineCase{"notJson", "{\"id\":",
                      "[json.exception.parse_error.101] parse error at line 1, column 7: syntax "
                      "error while parsing value - unexpected end of input; expected '[', '{', "
                      "or a literal"},
        EntryLineCase{"notAnObject", "[1]", "an object was expected"},
        EntryLineCase{"fieldMissing", entryHead + entryTail + "}", "\"text\" is missing"},
        EntryLineCase{"fieldOfAnotherType", entryHead + R"("text":7,)" + entryTail + "}",
                      "\"text\" is not a text"},
        EntryLineCase{"textAndAttachment",
                      entryHead +
                          R"("text":"a","attachment":{"fileName":"f","serverId":"s",)"
                          R"("state":"onServer","copy":null,"size":null,"sha256":null,)"
                          R"("reason":null},)" +
                          entryTail + "}",
                      "an entry has both \"text\" and \"attachment\""},
        EntryLineCase{"unknownState",
                      entryHead +
                          R"("attachment":{"fileName":"f","serverId":"s",)"
                          R"("state":"lost","copy":null,"size":null,"sha256":null,)"
                          R"("reason":null},)" +
                          entryTail + "}",
                      "\"state\" is not one of downloaded, onServer, notCopied"},
        EntryLineCase{"attachmentFieldMissing",
                      entryHead +
                          R"("attachment":{"fileName":"f","serverId":"s",)"
                          R"("state":"onServer"},)" +
                          entryTail + "}",
                      "\"copy\" is missing"},
        EntryLineCase{"oddBytes",
                      entryHead + R"("text":"a",)" + entryTail + R"(,"bytes":{"text":"abc"}})",
                      "\"bytes\" holds something other than pairs of hexadecimal digits"}),
    test::caseName);

} // namespace
} // namespace palvo
