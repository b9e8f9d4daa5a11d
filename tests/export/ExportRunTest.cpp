/*
 * Runs the classic export on small SQLite stores in temporary folders and compares what it leaves
 * on disk, byte for byte, with pages put together here. A test fills a store with SQL rows, runs
 * the export through a fixture or by a direct call, and then checks the files, the counters, the
 * progress count or the error text. The expected pages are built from literal lines and a base64
 * coder of the test's own, so they do not lean on the exporter's page code. Later tests put
 * obstacles in the way, such as folders or links at a page's path, read-only files, a killed
 * process and a file size limit, and check that earlier pages survive and no temporary file stays.
 * What the systems do differently, such as name rules and error codes, is split by _WIN32.
 */
#include "export/ExportRun.h"

#include "export/PageFile.h"
#include "export/PageFrame.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "platform/StagedFile.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/PrintCounters.h"
#include "tests/fixtures/StoreFolder.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::withBlanksEncoded;

// Attachment links hold the system's own path, so the expected ones are joined with its separator
// instead of a fixed "/".
const char separator = platform::pathSeparator;

// The system's text for an error code, as "Cannot create file" ends in it.
std::string reason(int code) {
    // Cuts the blanks, full stops and line ends a system text may end in: "Access is denied."
    // followed by CRLF becomes "Access is denied". The expected messages append this after "Cannot
    // create file ... ".
    std::string text = platform::systemErrorText(code);
    while (!text.empty() && std::string_view(" .\r\n").find(text.back()) != std::string::npos)
        text.pop_back();
    return text;
}

// Collects bytes in bits and takes them out six at a time, highest first. The one byte "M"
// (01001101) gives 010011, "T"; the two bits left over are filled up to 010000, "Q"; padding makes
// it "TQ==".
std::string base64(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        // Bits already used are never cleared. They move up and fall out of the unsigned 32-bit
        // value, and the mask with 63 hides those still there; at most 12 bits are waiting at a
        // time, so none is lost.
        bits = bits << 8 | byte;
        count += 8;
        while (count >= 6)
            text += alphabet[bits >> (count -= 6) & 63];
    }
    // Two or four bits remain when the length is not a multiple of three; they are filled up with
    // zeros on the right to a full six.
    if (count > 0)
        text += alphabet[bits << (6 - count) & 63];
    while (text.size() % 4)
        text += '=';
    return text;
}

// The thirty lines that come before a page's title, the same for every conversation. A message
// with Direction 1 stands in an "fl" block on the left, one with Direction 0 in an "fr" block on
// the right. The logo is read from its file at run time, so a new logo needs no change here.
std::vector<std::string> pageHead() {
    return {"<html>",
            "<head>",
            "<title>PalvoKVX eksport</title>",
            "<style type=\"text/css\">",
            "#fl {",
            "border-radius: 10px;",
            "padding: 5px;",
            "width: 50%;",
            "overflow: hidden;",
            "font-family:verdana;",
            "background-color: LemonChiffon;",
            "float: left;}",
            "#fr {",
            "border-radius: 10px;",
            "padding: 5px;",
            "width: 50%;",
            "overflow: hidden;",
            "font-family:verdana;",
            "background-color: MediumSlateBlue;",
            "float: right;}",
            "h1 { font-family:verdana; font-size:100%;}",
            "h2 { font-family:verdana; font-size:120%;}",
            "body { background-color:powderblue; }",
            "center { font-family:verdana; }",
            "div p { white-space: pre-line; }",
            "</style>",
            "</head>",
            "<body>",
            "<p><img style=\"float: left;\" alt=\"Palvo logo\" src=\"data:image/png;base64," +
                base64(readFile(PALVO_LOGO_PNG)) + "\">",
            "<br><h1>&nbsp; Din samtale med</h1>"};
}

// Puts the expected page together: thirty head lines, two for the title, the message blocks, four
// at the end. The title must come already escaped for HTML, and nothing is converted to the page
// encoding, so where pages are not UTF-8 only ASCII text may be passed in.
std::string pageBytes(const std::string& escapedTitle, const std::vector<std::string>& blocks) {
    std::vector<std::string> lines = pageHead();
    lines.push_back("<h2> &nbsp; " + escapedTitle + "</h2>");
    lines.push_back("</p><hr>");
    lines.insert(lines.end(), blocks.begin(), blocks.end());
    // The time in the footer is fixed text, so a run compared with this page must use
    // test::fixedClock().
    for (const char* line : {"<hr>", "<center>15.12.2026 09:05:03</center>", "</body>", "</html>"})
        lines.emplace_back(line);
    // The byte order mark where pages are UTF-8; the code page tests show when that is.
    std::string bytes(platform::pagePreamble());
    // Every line ends in CRLF, the last one too, whatever the system's own line end is.
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Every file below the export folder with its bytes.
std::map<std::string, std::string> exportedFiles(const fs::path& output) {
    std::map<std::string, std::string> files;
    // Only the folder's own level is read, and the iterator throws if the export folder does not
    // exist. The map returns the names in byte order, so lists compared with them must be sorted
    // as well.
    for (const auto& entry : fs::directory_iterator(output / "Palvo-eksport"))
        files[test::utf8(entry.path().filename())] = readFile(entry.path());
    return files;
}

// Kari's messages are stored out of time order and the two rows of g1 share a block on the page.
// The contacts with an empty or a NULL number get no page, and the last message belongs to a
// number without a conversation, so it must show up nowhere.
const char* const conversationRows = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName, ContactOrganization) VALUES
    ('+4791234567', 'Kari', 'Nordmann', 'Regnskap & Revisjon <AS>'),
    ('+4792000000', NULL, NULL, ''),
    ('', 'Tom', 'Nummer', 'X'),
    (NULL, 'Null', 'Nummer', 'X');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('+4791234567', 1709283660000, 0, 'Hei "Ola" & co', NULL, NULL, NULL),
    ('+4791234567', 1709283600000, 1, 'Hei Kari!', NULL, NULL, NULL),
    ('+4791234567', 1709283720000, 0, 'f', 'g1', 'Kvittering.pdf', 's1'),
    ('+4791234567', 1709283721000, 0, 'f', 'g1', 'Bilde 1.jpg', 's2'),
    ('+4791234568', 1709283600000, 0, 'Annen kontakt', NULL, NULL, NULL);
)sql";

// One store and one output folder for a test, with the counters and the progress count that the
// export fills in.
struct ExportFolders {
    explicit ExportFolders(const std::string& rows) : store(rows) {}
    test::StoreFolder store;
    test::TempFolder output;
    // The export changes these while it runs, so after a failed run they show how far it came.
    ExportCounters counters;
    int progress = 0;

    void run() {
        // The callback captures this and counts the steps without looking at which step it is. The
        // settings live only as long as the call.
        const ExportSettings settings{test::utf8(store.folder.path()), test::utf8(output.path()),
                                      test::fixedClock(), [this](ExportStep) { ++progress; }};
        exportConversations(store.connection, settings, counters);
    }
    // Returns the message of the Error that ended the run. A run that succeeds gives "no error",
    // which then fails the comparison with the expected text; an exception of another type passes
    // through and fails the test.
    std::string runFailing() {
        try {
            run();
        } catch (const Error& error) {
            return error.what();
        }
        return "no error";
    }
};

TEST(ExportRun, writesOnePageFilePerConversationWithContactNumber) {
    ExportFolders folders(conversationRows);
    // Only the first of the two attachments in g1 gets a file. Kvittering.pdf therefore becomes a
    // link, while Bilde 1.jpg is plain text marked as being on the server.
    test::writeFile(folders.store.folder.path() / "Downloaded" / "s1" / "Kvittering.pdf", "%PDF");

    folders.run();

    const std::string db = test::utf8(folders.store.folder.path());
    const std::map<std::string, std::string> expected = {
        {"Kari Nordmann (+4791234567) Regnskap & Revisjon _AS_.htm",
         pageBytes("Kari Nordmann (+4791234567) Regnskap &amp; Revisjon &lt;AS&gt;",
                   {"<div id=\"fl\">01.03.2024 09:00:00<br>", "<p>Hei Kari!</p>",
                    "</div><p style=\"clear: left;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:01:00<br>", "<p>Hei &quot;Ola&quot; &amp; co</p>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:02:00<br>",
                    "<li><a href=\"file:" + db + separator + "Downloaded" + separator + "s1" +
                        separator + "Kvittering.pdf\">Kvittering.pdf</a></li>",
                    "<li>Bilde 1.jpg (P&aring; server)</li>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>"})},
        {"(+4792000000) .htm", pageBytes("(+4792000000) ", {})},
    };
    EXPECT_EQ(exportedFiles(folders.output.path()), expected);
    // Two pages, two text messages, two attachments, and one of those attachments not found on
    // disk. Attachment rows are not counted as messages.
    EXPECT_EQ(folders.counters, (ExportCounters{2, 2, 2, 1}));
    // The four conversation rows include the two without a page; the four message rows are Kari's,
    // since the fifth belongs to no conversation.
    EXPECT_EQ(folders.progress, 4 + 4); // every conversation and every message row
}

// UTF-8 pages only: on Windows the page is in the system's code page, and a file name is
// never malformed.
#ifndef _WIN32
// The page stays valid in its encoding: each malformed part of store text is one U+FFFD. The
// file name, the existence test and the link keep the stored bytes. A message's line breaks
// are written as stored and shown by the head's style.
TEST(ExportRun, storeTextIsWrittenValidInThePageEncodingWithItsLineBreaks) {
    // The byte C3 before "r", the cut-off pair E2 82 and the lone FF are each one malformed part,
    // so each must give a single U+FFFD; E2 82 must not give two.
    ExportFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES "
        "('1', 'K' || x'C3' || 'ri');"
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
        "FileName, ServerId) VALUES "
        "('1', 1709283600000, 1, 'a' || x'E282' || 'b' || x'FF', NULL, NULL),"
        "('1', 1709283660000, 0, 'en' || char(13, 10) || 'to' || char(10) || 'tre', NULL, NULL),"
        "('1', 1709283720000, 0, 'f', 'bilde' || x'E9' || '.jpg', 's1');");
    // The name on disk has the raw byte E9, as the store has. The link can only be right if that
    // byte is kept as %E9, while the text shown for it has U+FFFD.
    test::writeFile(folders.store.folder.path() / "Downloaded" / "s1" / "bilde\xE9.jpg", "JFIF");

    folders.run();

    const std::string db = folders.store.folder.path().string();
    const std::string replacement = "\xEF\xBF\xBD";
    const std::map<std::string, std::string> expected = {
        {"K\xC3ri  (1) .htm",
         pageBytes("K" + replacement + "ri  (1) ",
                   {"<div id=\"fl\">01.03.2024 09:00:00<br>",
                    "<p>a" + replacement + "b" + replacement + "</p>",
                    "</div><p style=\"clear: left;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:01:00<br>", "<p>en\r\nto\ntre</p>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:02:00<br>",
                    "<li><a href=\"file:" + db + "/Downloaded/s1/bilde%E9.jpg\">bilde" +
                        replacement + ".jpg</a></li>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>"})},
    };
    EXPECT_EQ(exportedFiles(folders.output.path()), expected);
    EXPECT_EQ(folders.counters, (ExportCounters{1, 2, 1, 0}));
}
#endif

TEST(ExportRun, pageWithoutMessagesHasThirtySixLines) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    folders.run();
    const std::string page = readFile(folders.output.path() / "Palvo-eksport" / "(1) .htm");
    // Thirty head lines, two for the title and four at the end, with no block between them.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 36);
    // Nine bytes are "</html>" with its CRLF, so nothing may follow the closing tag.
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
}

TEST(ExportRun, storeWithoutConversationsCreatesNoExportFolder) {
    ExportFolders folders("");
    // Values left from an earlier run; the export must set them back to zero even when it finds
    // nothing to write.
    folders.counters = {1, 2, 3, 4};
    folders.run();
    EXPECT_FALSE(fs::exists(folders.output.path() / "Palvo-eksport"));
    EXPECT_EQ(folders.counters, ExportCounters{});
    EXPECT_EQ(folders.progress, 0);
}

TEST(ExportRun, missingOutputFolderIsCreatedWithItsParents) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    // Neither "a" nor "b" exists yet, so the run has to create three levels before the page.
    const ExportSettings settings{test::utf8(folders.store.folder.path()),
                                  test::utf8(folders.output.path() / "a" / "b"), test::fixedClock(),
                                  [](ExportStep) {}};
    exportConversations(folders.store.connection, settings, folders.counters);
    EXPECT_TRUE(
        fs::is_regular_file(folders.output.path() / "a" / "b" / "Palvo-eksport" / "(1) .htm"));
}

// SQL rows for the conversations and the file names their pages must get, in any order, since the
// test sorts them.
struct NameCase {
    const char* name;
    std::string rows;
    std::vector<std::string> files;
};

class PageFileNaming : public ::testing::TestWithParam<NameCase> {};

TEST_P(PageFileNaming, givesEveryPageItsOwnNameTheFileSystemTakes) {
    ExportFolders folders(GetParam().rows);
    folders.run();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : exportedFiles(folders.output.path()))
        names.push_back(name);
    // The parameter is const, so a copy is sorted. The names from the folder are in byte order
    // already.
    std::vector<std::string> expected = GetParam().files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

// Longer than the 255 bytes a file name may have on common Linux file systems, so it has to be
// shortened in a name.
const std::string longName(300, 'a');
#ifndef _WIN32
// Two-byte letters, so that a name cut at a byte limit could split one.
std::string twoByteLetters(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xC3\xB8";
    return text;
}
#endif

// Joins the cases that hold everywhere with those of the system the test is built for. In
// longTitleShortened the name comes to exactly 255: four for "(1) ", 247 letters and four for
// ".htm".
std::vector<NameCase> nameCases() {
    std::vector<NameCase> cases = {
        NameCase{"windowsCharactersReplaced",
                 "INSERT INTO ConversationEntities VALUES (1, 'a/b\\c*d:e?f\"g<h>i|j', 'F', 'L', "
                 "'O', 0, 0, 0);",
                 {"F L (a_b_c_d_e_f_g_h_i_j) O.htm"}},
        NameCase{"controlCharactersReplaced",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
                 "ContactOrganization) "
                 "VALUES ('1', 'Line' || char(10) || 'Break' || char(9) || char(127), 'O');",
                 {"Line_Break__  (1) O.htm"}},
        NameCase{
            "longTitleShortened",
            "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', '" +
                longName + "');",
            {"(1) " + std::string(247, 'a') + ".htm"}},
        // The third title's own name is the next copy of the first: the fourth page skips it.
        NameCase{"copyNameTakenByAnotherTitle",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
                 "ContactOrganization) VALUES ('1', 'A', ''), ('1', 'A', ''), ('1', 'A', ' (3)'), "
                 "('1', 'A', '');",
                 {"A  (1) .htm", "A  (1)  (2).htm", "A  (1)  (3).htm", "A  (1)  (4).htm"}}};
#ifdef _WIN32
    // Longer names beyond ASCII: PageFileNameLengthTest (Wine's files lie on a Unix file system,
    // whose limit of 255 bytes is not that of Windows).
    const std::vector<NameCase> system = {
        // Windows compares file names without regard to case: "a" would overwrite "A".
        NameCase{"equalTitlesNumbered",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES "
                 "('1', 'A'), ('1', 'A'), ('1', 'A'), ('1', 'a'), ('1', '\xC3\x86r\xC3\xB8'), "
                 "('1', '\xC3\xA6R\xC3\x98');",
                 {"A  (1) .htm", "A  (1)  (2).htm", "A  (1)  (3).htm", "a  (1)  (4).htm",
                  "\xC3\x86r\xC3\xB8  (1) .htm", "\xC3\xA6R\xC3\x98  (1)  (2).htm"}},
        // Windows takes the part before the first dot as a device name: "CON.  (1) .htm" would
        // open the console.
        NameCase{"deviceNamesChanged",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES "
                 "('1', 'CON.'), ('2', 'nul.txt'), ('3', 'Com1 .x'), ('4', 'LPT9'), "
                 "('5', 'CONSOLE.');",
                 {"CON_.  (1) .htm", "nul_.txt  (2) .htm", "Com1_ .x  (3) .htm", "LPT9  (4) .htm",
                  "CONSOLE.  (5) .htm"}}};
#else
    // Each title is 4 + 250 bytes, too long once ".htm" is added. Of 255 bytes, 247 are left for
    // letters, which is 123 whole ones of two bytes; the copy also needs four for " (2)", so 243
    // are left and 121 letters fit. Here "a" and "A" are different files, so the last title of the
    // other case gets no number.
    const std::vector<NameCase> system = {
        NameCase{
            "shortenedAtCharacterBoundary",
            "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES "
            "('1', '" +
                twoByteLetters(125) + "'), ('1', '" + twoByteLetters(125) + "');",
            {"(1) " + twoByteLetters(121) + " (2).htm", "(1) " + twoByteLetters(123) + ".htm"}},
        NameCase{"equalTitlesNumbered",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES "
                 "('1', 'A'), ('1', 'A'), ('1', 'A'), ('1', 'a');",
                 {"A  (1) .htm", "A  (1)  (2).htm", "A  (1)  (3).htm", "a  (1) .htm"}}};
#endif
    cases.insert(cases.end(), system.begin(), system.end());
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Titles, PageFileNaming, ::testing::ValuesIn(nameCases()),
                         palvo::test::caseName);

TEST(ExportRun, headingShowsTheWholeTitleOfAShortenedName) {
    ExportFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', '" +
        longName + "');");
    folders.run();
    const std::string page = readFile(folders.output.path() / "Palvo-eksport" /
                                      ("(1) " + std::string(247, 'a') + ".htm"));
    // With the line ends in the search text the heading must be a line of its own and hold all 300
    // letters, though the file name has only 247 of them.
    EXPECT_NE(page.find("\r\n<h2> &nbsp; (1) " + longName + "</h2>\r\n"), std::string::npos);
}

TEST(ExportRun, missingColumnIsNamedInTheOrderTheTitleIsRead) {
    // ContactOrganization is missing too, but the first name is read before it and is the one
    // reported.
    ExportFolders folders(
        "DROP TABLE ConversationEntities;"
        "CREATE TABLE ConversationEntities (ContactNumber TEXT, ContactLastName TEXT);"
        "INSERT INTO ConversationEntities VALUES ('1', 'Nordmann');");
    EXPECT_EQ(folders.runFailing(), "Field 'ContactFirstName' not found");
}

TEST(ExportRun, pageFromEarlierRunIsReplacedInFull) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path page = folders.output.path() / "Palvo-eksport" / "(1) .htm";
    // An earlier file of 100,000 bytes; as the whole content is compared, any "x" left over from
    // it would show.
    test::writeFile(page, std::string(100000, 'x'));
    folders.run();
    EXPECT_EQ(readFile(page), pageBytes("(1) ", {}));
}

// Folders named beyond ASCII, as a Windows user's profile often is: the paths must reach the
// file system as the same letters, not through a code page.
TEST(ExportRun, storeAndOutputFoldersWithLettersBeyondAscii) {
    test::TempFolder base;
    // The literal is split before the "d" because "d" is a hexadecimal digit and would otherwise
    // be read as part of the escape for the byte before it. The split literals further down have
    // the same reason.
    const fs::path storeFolder =
        base.path() / test::pathOf("Dalmund \xC3\x86r\xC3\xB8 \xC5\x81\xC3\xB3"
                                   "d\xC5\xBA");
    fs::create_directories(storeFolder);
    // The store is built by hand because the StoreFolder fixture picks its own folder and this
    // test needs a given name.
    test::FixtureStore(storeFolder / "PalvoKVX.db")
        .run("INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES ('1', "
             "'\xC3\x85se');"
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
             "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'Kj\xC3\xB8p.pdf', 's1');");
    test::writeFile(storeFolder / "Downloaded" / "s1" / test::pathOf("Kj\xC3\xB8p.pdf"), "%PDF");
    Connection connection;
    connection.open(test::utf8(storeFolder / "PalvoKVX.db"));
    const fs::path output = base.path() / test::pathOf("Utdata \xC3\xA6\xC3\xB8\xC3\xA5");
    ExportCounters counters;
    const ExportSettings settings{test::utf8(storeFolder), test::utf8(output), test::fixedClock(),
                                  [](ExportStep) {}};

    exportConversations(connection, settings, counters);

    EXPECT_EQ(counters.countFiles, 1);
    // Zero here means that the attachment was found on disk, so the folder's and the file's
    // letters both survived the existence test.
    EXPECT_EQ(counters.countFilesServer, 0);
    const std::string page =
        readFile(output / "Palvo-eksport" / test::pathOf("\xC3\x85se  (1) .htm"));
    // The page is in the page encoding, the path's letters too; a blank is percent-encoded, and
    // so is a letter that a legacy code page lacks (1252, where the Windows tests run, has no L
    // with stroke and no z with acute).
    const std::string storeFolderInLink = platform::pagePreamble().empty()
                                              ? "Dalmund%20\xC3\x86r\xC3\xB8%20%C5%81\xC3\xB3"
                                                "d%C5%BA"
                                              : "Dalmund%20\xC3\x86r\xC3\xB8%20\xC5\x81\xC3\xB3"
                                                "d\xC5\xBA";
    std::string link;
    // The expected link goes through the same conversion as the page, so the bytes can be compared
    // in either encoding.
    platform::appendInPageEncoding(
        link, "<li><a href=\"file:" + withBlanksEncoded(test::utf8(base.path())) + separator +
                  storeFolderInLink + separator + "Downloaded" + separator + "s1" + separator +
                  "Kj\xC3\xB8p.pdf\">");
    EXPECT_NE(page.find(link), std::string::npos);
}

TEST(ExportRun, cannotCreateNamesAFolderBeyondAsciiInItsOwnLetters) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path output = folders.output.path() / test::pathOf("\xC3\x86r\xC3\xB8");
    const fs::path page = output / "Palvo-eksport" / "(1) .htm";
    // A folder at the page's own path makes creating the page fail on either system.
    fs::create_directories(page);
    const ExportSettings settings{test::utf8(folders.store.folder.path()), test::utf8(output),
                                  test::fixedClock(), [](ExportStep) {}};
    try {
        exportConversations(folders.store.connection, settings, folders.counters);
        FAIL() << "no error";
    } catch (const Error& error) {
        // Only the start is compared, because the reason after it is the system's own text.
        EXPECT_TRUE(std::string(error.what())
                        .starts_with("Cannot create file \"" + test::utf8(page) + "\". "))
            << error.what();
    }
}

// Paths longer than Windows' MAX_PATH of 260 characters, still within the Linux limits.
TEST(ExportRun, outputFolderDeeperThanMaxPath) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    fs::path output = folders.output.path();
    // Six names of 60 characters with their separators add 366 characters to the path, well past
    // 260, while each single name stays within the limit for names.
    for (int level = 0; level < 6; ++level)
        output /= std::string(60, static_cast<char>('a' + level));
    const ExportSettings settings{test::utf8(folders.store.folder.path()), test::utf8(output),
                                  test::fixedClock(), [](ExportStep) {}};
    exportConversations(folders.store.connection, settings, folders.counters);
    EXPECT_EQ(readFile(output / "Palvo-eksport" / "(1) .htm"), pageBytes("(1) ", {}));
}

// Three conversations. The second has a message whose time is the text 'bad', which cannot be read
// as a number; the third comes after the failure and gets no page.
const char* const twoConversationsSecondBad = R"sql(
INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2'), ('3');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) VALUES
    ('1', 1709283600000, 0, 'ok'), ('2', 'bad', 0, 'x');
)sql";

TEST(ExportRun, errorEndsRunKeepingEarlierPagesAndDroppingTheCurrentOne) {
    ExportFolders folders(twoConversationsSecondBad);
    EXPECT_EQ(folders.runFailing(), "'bad' is not a valid integer value");
    const auto files = exportedFiles(folders.output.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files.begin()->first, "(1) .htm");
    // The second conversation is counted before its messages are read, so it is in the count
    // though its page was dropped. Its unreadable message is not counted.
    EXPECT_EQ(folders.counters, (ExportCounters{2, 1, 0, 0}));
}

// The conversation rows are read before the first page; an engine error on the way still ends
// the run only after the pages of the rows read before it.
TEST(ExportRun, damagedConversationTableEndsRunAfterThePagesOfTheRowsBeforeIt) {
    ExportFolders folders("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE "
                          "i < 2000) INSERT INTO ConversationEntities (ContactNumber) SELECT i "
                          "FROM n;");
    // The table's last rows lie on the file's last page: a page type no b-tree has.
    const fs::path file = folders.store.folder.path() / "PalvoKVX.db";
    // Closed before the file is changed and opened again after it, so that the run reads the
    // damaged bytes and not pages the connection already holds in memory.
    folders.store.connection.close();
    std::string bytes = readFile(file);
    // With pages of 4096 bytes this is the first byte of the last page, where SQLite keeps the
    // page type.
    bytes[bytes.size() - 4096] = '\x7F';
    test::writeFile(file, bytes);
    folders.store.connection.open(file.string());

    EXPECT_EQ(folders.runFailing(), "database disk image is malformed");
    const auto files = exportedFiles(folders.output.path());
    EXPECT_GT(files.size(), 1000u);
    // No conversation is counted without having its page, even though the run ended in an error.
    EXPECT_EQ(files.size(), static_cast<std::size_t>(folders.counters.countConv));
    EXPECT_EQ(files.count("(2000) .htm"), 0u);
}

// Some 15,000 lines: the page goes to its file in pieces while it is built.
const char* const longConversation = R"sql(
INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 4999)
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload)
    SELECT '1', 1709283600000 + i * 1000, 0, 'melding ' || i FROM n;
)sql";

TEST(ExportRun, longPageIsWrittenWhole) {
    ExportFolders folders(longConversation);
    folders.run();

    std::vector<std::string> blocks;
    for (int i = 0; i < 5000; ++i) {
        // Message i is sent i seconds after 09:00:00. The last one, 4999, gives 1 hour, 23 minutes
        // and 19 seconds, so 10:23:19.
        char time[32];
        std::snprintf(time, sizeof time, "01.03.2024 %02d:%02d:%02d", 9 + i / 3600, i / 60 % 60,
                      i % 60);
        blocks.push_back(std::string("<div id=\"fr\">") + time + "<br>");
        blocks.push_back("<p>melding " + std::to_string(i) + "</p>");
        blocks.push_back("</div><p style=\"clear: right;\">&nbsp;</p>");
    }
    // The second page has no messages; it would show any line left over from the long page before
    // it.
    const std::map<std::string, std::string> expected = {{"(1) .htm", pageBytes("(1) ", blocks)},
                                                         {"(2) .htm", pageBytes("(2) ", {})}};
    EXPECT_EQ(exportedFiles(folders.output.path()), expected);
    EXPECT_EQ(folders.counters, (ExportCounters{2, 5000, 0, 0}));
}

// A long page that cannot be created fails once it is built, as a page written in one piece
// does: its messages are counted and their progress reported.
TEST(ExportRun, longPageThatCannotBeCreatedFailsOnceBuilt) {
#ifdef _WIN32
    const int fileInTheWay = ERROR_PATH_NOT_FOUND;
#else
    const int fileInTheWay = ENOTDIR;
#endif
    ExportFolders folders(longConversation);
    // A plain file stands where the export folder should be, so neither the folder nor a page in
    // it can be made.
    test::writeFile(folders.output.path() / "Palvo-eksport", "a file");

    EXPECT_EQ(folders.runFailing(),
              "Cannot create file \"" +
                  test::utf8(folders.output.path() / "Palvo-eksport" / "(1) .htm") + "\". " +
                  reason(fileInTheWay));
    EXPECT_EQ(folders.counters, (ExportCounters{1, 5000, 0, 0}));
    // All 5000 message steps are reported, but not the conversation's own, which comes only after
    // its page is written.
    EXPECT_EQ(folders.progress, 5000);
    EXPECT_EQ(readFile(folders.output.path() / "Palvo-eksport"), "a file");
}

TEST(ExportRun, folderInPlaceOfPageFileIsCannotCreate) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path page = folders.output.path() / "Palvo-eksport" / "(1) .htm";
    // The folder at the page's path has something in it, so the snapshot below also shows that its
    // content was left alone.
    fs::create_directories(page / "inside");
#ifdef _WIN32
    const int folderInTheWay = ERROR_ACCESS_DENIED;
#else
    const int folderInTheWay = EISDIR;
#endif
    EXPECT_EQ(folders.runFailing(),
              "Cannot create file \"" + test::utf8(page) + "\". " + reason(folderInTheWay));
    // A snapshot lists each entry as its path, a byte count and its content, with "<dir>" (five
    // bytes) as the content of a folder. No temporary file may appear in it.
    EXPECT_EQ(test::folderSnapshot(folders.output.path()),
              "Palvo-eksport\n5\n<dir>\nPalvo-eksport/(1) .htm\n5\n<dir>\nPalvo-eksport/(1) "
              ".htm/inside\n5\n<dir>\n");
}

TEST(ExportRun, outputFolderThatIsAFileIsCannotCreate) {
#ifdef _WIN32
    const int fileInTheWay = ERROR_PATH_NOT_FOUND;
#else
    const int fileInTheWay = ENOTDIR;
#endif
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    test::writeFile(folders.output.path() / "Palvo-eksport", "a file");
    // The short page must give the same message as the long one, although it never has to be
    // written in pieces.
    EXPECT_EQ(folders.runFailing(),
              "Cannot create file \"" +
                  test::utf8(folders.output.path() / "Palvo-eksport" / "(1) .htm") + "\". " +
                  reason(fileInTheWay));
}

#ifndef _WIN32
// Root writes into any folder and any file, so refusals are tried by an unprivileged child
// process; the folders it must reach are opened to it.
std::string runUnprivileged(ExportFolders& folders) {
    // Temporary folders may be closed to other users; the child needs to enter both and to read
    // the store.
    fs::permissions(folders.output.path(), fs::perms(0755));
    fs::permissions(folders.store.folder.path(), fs::perms(0755));
    fs::permissions(folders.store.folder.path() / "PalvoKVX.db", fs::perms(0644));
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    // The child leaves through _exit, so the destructors of the objects it has in common with the
    // parent, and the rest of the test program, do not run a second time.
    if (child == 0) {
        ::close(pipe[0]);
        // The group must be changed first, since after setuid the process may no longer change it.
        // If either call fails the child ends without writing, so the parent returns an empty text
        // and the test's comparison fails. A test run that is not root needs no change.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        // An SQLite connection must not be carried over a fork, so the child opens the store for
        // itself.
        folders.store.connection.open(folders.store.folder / "PalvoKVX.db");
        // The counters change only in the child's memory; the message sent through the pipe is all
        // the parent learns.
        const std::string message = folders.runFailing();
        (void)!::write(pipe[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string message;
    char buffer[512];
    // Reads until the end of the pipe, which comes only when no process holds the write end any
    // more. That is why the parent closes its own copy before this loop; otherwise it would wait
    // forever.
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
}

TEST(ExportRun, readOnlyExportFolderIsCannotCreateAndKeepsThePage) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");
    // Without write permission on the folder no file can be created in it or moved over another.
    fs::permissions(exportFolder, fs::perms(0555));

    EXPECT_EQ(runUnprivileged(folders), "Cannot create file \"" +
                                            (exportFolder / "(1) .htm").string() +
                                            "\". Permission denied");
    // Given back because a test run that is not root could not remove the files from a read-only
    // folder when the temporary folder is cleared.
    fs::permissions(exportFolder, fs::perms(0755));
    EXPECT_EQ(test::folderSnapshot(exportFolder), "(1) .htm\n12\nearlier page\n");
}

// Writing in place would be refused, so the page the user made read-only stays, though its
// folder would let a new file take its place.
TEST(ExportRun, readOnlyPageIsCannotCreateAndStays) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");
    // The folder is open to everyone, so a refusal can come only from the page's own mode, 0444.
    fs::permissions(exportFolder, fs::perms(0777));
    fs::permissions(exportFolder / "(1) .htm", fs::perms(0444));

    EXPECT_EQ(runUnprivileged(folders), "Cannot create file \"" +
                                            (exportFolder / "(1) .htm").string() +
                                            "\". Permission denied");
    EXPECT_EQ(test::folderSnapshot(exportFolder), "(1) .htm\n12\nearlier page\n");
}

TEST(ExportRun, replacedPageKeepsItsPermissions) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");
    fs::permissions(exportFolder / "(1) .htm", fs::perms(0640));
    // Fixed during the run so that a new file gets 0666 without 022, which is 0644, whatever umask
    // the tests were started with. It belongs to the whole process and is set back right after.
    const mode_t umask = ::umask(022);

    folders.run();
    ::umask(umask);

    EXPECT_EQ(readFile(exportFolder / "(1) .htm"), pageBytes("(1) ", {}));
    // 0640 differs from the 0644 a new file gets, so this tells a page that took over the earlier
    // mode from one that was simply created anew.
    EXPECT_EQ(fs::status(exportFolder / "(1) .htm").permissions(), fs::perms(0640));
    EXPECT_EQ(fs::status(exportFolder / "(2) .htm").permissions(), fs::perms(0644));
}

// Following the link would change a file outside the export folder.
TEST(ExportRun, linkAtPagePathIsReplacedNotFollowed) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    const fs::path outside = folders.output.path() / "outside.txt";
    test::writeFile(outside, "not a page");
    fs::create_directories(exportFolder);
    // The link has the page's name and leads to a file beside the export folder.
    fs::create_symlink(outside, exportFolder / "(1) .htm");

    folders.run();

    EXPECT_EQ(readFile(outside), "not a page");
    // The page must be a file of its own now; reading it through a link that was still there would
    // give the same content.
    EXPECT_FALSE(fs::is_symlink(exportFolder / "(1) .htm"));
    EXPECT_EQ(readFile(exportFolder / "(1) .htm"), pageBytes("(1) ", {}));
}

// A kill while a page is written, arranged to land half way: the page is some 4 MiB, and the
// child's file size limit of 1 MiB raises SIGXFSZ, on which it kills itself with SIGKILL.
TEST(ExportRun, pageKilledHalfWayLeavesNoTemporaryFile) {
    test::TempFolder output;
    test::writeFile(output.path() / "page.htm", "earlier page");
    PageLines lines;
    // 64 lines of 64 KiB make 4 MiB, four times the limit set below, so the write is sure to be
    // cut short.
    for (int i = 0; i < 64; ++i)
        lines.add(std::string(64 * 1024, 'x'));

    const pid_t child = ::fork();
    if (child == 0) {
        // SIGKILL cannot be caught, so no destructor or clean-up code runs in the child, just as
        // when a user kills the program.
        std::signal(SIGXFSZ, [](int) { ::kill(::getpid(), SIGKILL); });
        const rlimit limit{1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        writePageFile((output.path() / "page.htm").string(), lines);
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);

    // A child that ended by _exit was never stopped half way, and the checks after this would then
    // prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    const auto names = [&output] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(output.path()))
            found.push_back(entry.path().filename().string());
        return found;
    };
    // Where the file system has unnamed files nothing is left at all; elsewhere the next run
    // removes what the killed process left.
    const int unnamed = ::open(output.path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (unnamed >= 0) {
        ::close(unnamed);
        EXPECT_EQ(names(), std::vector<std::string>{"page.htm"});
    }
    // The child has been waited for, so its process number is no longer in use and a temporary
    // file carrying it counts as left behind.
    platform::removeStaleStagedFiles(output.path().string());
    EXPECT_EQ(names(), std::vector<std::string>{"page.htm"});
    EXPECT_EQ(readFile(output.path() / "page.htm"), "earlier page");
}

TEST(ExportRun, temporaryFilesOfProcessesNoLongerRunningAreRemoved) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    // A child that ends at once supplies a process number. It is waited for, so not even a zombie
    // holds that number when the export runs.
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string dead = std::to_string(ended);
    // The form that is removed: ".palvo-", a process number, "-", a second number and ".tmp". The
    // names to keep each differ from it in one place: an added ending, no second number, no dot in
    // front, or a letter before the process number.
    const std::vector<std::string> stale = {".palvo-" + dead + "-0.tmp",
                                            ".palvo-" + dead + "-12.tmp"};
    // Process 1 always runs; the other names are not this program's.
    std::vector<std::string> kept = {".palvo-1-0.tmp", ".palvo-" + dead + "-0.tmp.keep",
                                     ".palvo-" + dead + ".tmp", "palvo-" + dead + "-0.tmp",
                                     ".palvo-x" + dead + "-0.tmp"};
    for (const std::vector<std::string>& names : {stale, kept})
        for (const std::string& name : names)
            test::writeFile(exportFolder / name, "t");

    folders.run();

    std::vector<std::string> names;
    for (const auto& [name, bytes] : exportedFiles(folders.output.path()))
        names.push_back(name);
    // The export's own page is in the folder too, and the list is sorted again because the names
    // read from the folder come in byte order.
    kept.push_back("(1) .htm");
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names, kept);
}

// The rows for a store, and the counters and progress expected when writing its first page fails.
struct FullDiskCase {
    const char* name;
    const char* rows;
    ExportCounters counters;
    int progress;
};

class FullDisk : public testing::TestWithParam<FullDiskCase> {};

// A full disk as the process sees it: the file size limit makes writes fail partway. A long
// page, which goes to its file in pieces, fails once it is built, as a short one does.
TEST_P(FullDisk, failedWriteIsStreamWriteErrorAndLeavesEarlierPageIntact) {
    ExportFolders folders(GetParam().rows);
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // By default SIGXFSZ ends the process. When it is ignored, the write that crosses the limit
    // returns an error instead, which is what a full disk does.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // Only the soft limit is lowered. A process without privileges could not raise a lowered hard
    // limit again, and the tests after this one would be stuck with it.
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = folders.runFailing();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit is raised before the signal gets its old handling back, so no write can meet the
    // low limit while the signal is deadly.
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(folders.counters, GetParam().counters);
    EXPECT_EQ(folders.progress, GetParam().progress);
    // The earlier page is whole and alone in its folder, so the partly written file is gone as
    // well.
    EXPECT_EQ(test::folderSnapshot(exportFolder), "(1) .htm\n12\nearlier page\n");
}

// In both cases the conversation is counted but its own progress step is missing, since that
// follows the finished page. The short page therefore reports 0 steps and the long one its 5000
// messages.
INSTANTIATE_TEST_SUITE_P(
    Pages, FullDisk,
    testing::Values(FullDiskCase{"shortPage",
                                 "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');",
                                 {1, 0, 0, 0},
                                 0},
                    FullDiskCase{"longPage", longConversation, {1, 5000, 0, 0}, 5000}),
    test::caseName);
#else
// Windows does not move a file over a read-only one: the earlier page stays as it was.
TEST(ExportRun, readOnlyPageIsCannotCreateAndStays) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path page = folders.output.path() / "Palvo-eksport" / "(1) .htm";
    test::writeFile(page, "earlier page");
    ASSERT_TRUE(::SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_READONLY));
    // The message is kept and the attribute cleared before the checks, because Windows does not
    // delete a read-only file and the temporary folder must be removable even if a check fails.
    const std::string message = folders.runFailing();
    ::SetFileAttributesW(page.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(message,
              "Cannot create file \"" + test::utf8(page) + "\". " + reason(ERROR_ACCESS_DENIED));
    EXPECT_EQ(test::folderSnapshot(page.parent_path()), "(1) .htm\n12\nearlier page\n");
}
#endif

} // namespace
} // namespace palvo
