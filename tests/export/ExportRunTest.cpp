#include "export/ExportRun.h"

#include "export/PageFrame.h"
#include "platform/Error.h"
#include "tests/export/ExportFixture.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/PrintCounters.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;

std::string base64(const std::string& bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    std::uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : bytes) {
        bits = bits << 8 | byte;
        count += 8;
        while (count >= 6)
            text += alphabet[bits >> (count -= 6) & 63];
    }
    if (count > 0)
        text += alphabet[bits << (6 - count) & 63];
    while (text.size() % 4)
        text += '=';
    return text;
}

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
            "</style>",
            "</head>",
            "<body>",
            "<p><img style=\"float: left;\" alt=\"Palvo logo\" src=\"data:image/png;base64," +
                base64(readFile(PALVO_LOGO_PNG)) + "\">",
            "<br><h1>&nbsp; Din samtale med</h1>"};
}

std::string pageBytes(const std::string& escapedTitle, const std::vector<std::string>& blocks) {
    std::vector<std::string> lines = pageHead();
    lines.push_back("<h2> &nbsp; " + escapedTitle + "</h2>");
    lines.push_back("</p><hr>");
    lines.insert(lines.end(), blocks.begin(), blocks.end());
    for (const char* line : {"<hr>", "<center>15.12.2026 09:05:03</center>", "</body>", "</html>"})
        lines.emplace_back(line);
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::string& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Every file below the export folder with its bytes.
std::map<std::string, std::string> exportedFiles(const fs::path& output) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(output / "Palvo-eksport"))
        files[entry.path().filename().string()] = readFile(entry.path());
    return files;
}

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

struct ExportFolders {
    explicit ExportFolders(const std::string& rows) : store(rows) {}
    test::StoreFolder store;
    test::TempFolder output;
    ExportCounters counters;
    int progress = 0;

    void run() {
        const ExportSettings settings{store.folder.path().string(), output.path().string(),
                                      test::fixedClock(), [this](ExportStep) { ++progress; }};
        exportConversations(store.connection, settings, counters);
    }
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
    test::writeFile(folders.store.folder.path() / "Downloaded" / "s1" / "Kvittering.pdf", "%PDF");

    folders.run();

    const std::string db = folders.store.folder.path().string();
    const std::map<std::string, std::string> expected = {
        {"Kari Nordmann (+4791234567) Regnskap & Revisjon _AS_.htm",
         pageBytes("Kari Nordmann (+4791234567) Regnskap &amp; Revisjon &lt;AS&gt;",
                   {"<div id=\"fl\">01.03.2024 09:00:00<br>", "<p>Hei Kari!</p>",
                    "</div><p style=\"clear: left;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:01:00<br>", "<p>Hei &quot;Ola&quot; &amp; co</p>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>",
                    "<div id=\"fr\">01.03.2024 09:02:00<br>",
                    "<li><a href=\"file:" + db +
                        "/Downloaded/s1/Kvittering.pdf\">Kvittering.pdf</a></li>",
                    "<li>Bilde 1.jpg (P&aring; server)</li>",
                    "</div><p style=\"clear: right;\">&nbsp;</p>"})},
        {"(+4792000000) .htm", pageBytes("(+4792000000) ", {})},
    };
    EXPECT_EQ(exportedFiles(folders.output.path()), expected);
    EXPECT_EQ(folders.counters, (ExportCounters{2, 2, 2, 1}));
    EXPECT_EQ(folders.progress, 4 + 4); // every conversation and every message row
}

TEST(ExportRun, pageWithoutMessagesHasThirtyFiveLines) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    folders.run();
    const std::string page = readFile(folders.output.path() / "Palvo-eksport" / "(1) .htm");
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 35);
    EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n");
}

TEST(ExportRun, storeWithoutConversationsCreatesNoExportFolder) {
    ExportFolders folders("");
    folders.counters = {1, 2, 3, 4};
    folders.run();
    EXPECT_FALSE(fs::exists(folders.output.path() / "Palvo-eksport"));
    EXPECT_EQ(folders.counters, ExportCounters{});
    EXPECT_EQ(folders.progress, 0);
}

TEST(ExportRun, missingOutputFolderIsCreatedWithItsParents) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const ExportSettings settings{folders.store.folder.path().string(),
                                  (folders.output.path() / "a" / "b").string(), test::fixedClock(),
                                  [](ExportStep) {}};
    exportConversations(folders.store.connection, settings, folders.counters);
    EXPECT_TRUE(
        fs::is_regular_file(folders.output.path() / "a" / "b" / "Palvo-eksport" / "(1) .htm"));
}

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
    std::vector<std::string> expected = GetParam().files;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
}

const std::string longName(300, 'a');
// Two-byte letters, so that a name cut at a byte limit could split one.
std::string twoByteLetters(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "\xC3\xB8";
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PageFileNaming,
    ::testing::Values(
        NameCase{"windowsCharactersReplaced",
                 "INSERT INTO ConversationEntities VALUES (1, 'a/b\\c*d:e?f\"g<h>i|j', 'F', 'L', "
                 "'O', 0, 0, 0);",
                 {"F L (a_b_c_d_e_f_g_h_i_j) O.htm"}},
        NameCase{"controlCharactersReplaced",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
                 "ContactOrganization) "
                 "VALUES ('1', 'Line' || char(10) || 'Break' || char(9) || char(127), 'O');",
                 {"Line_Break__  (1) O.htm"}},
        NameCase{"equalTitlesNumbered",
                 "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES "
                 "('1', 'A'), ('1', 'A'), ('1', 'A'), ('1', 'a');",
                 {"A  (1) .htm", "A  (1)  (2).htm", "A  (1)  (3).htm", "a  (1) .htm"}},
        NameCase{
            "longTitleShortened",
            "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', '" +
                longName + "');",
            {"(1) " + std::string(247, 'a') + ".htm"}},
        NameCase{
            "shortenedAtCharacterBoundary",
            "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES "
            "('1', '" +
                twoByteLetters(125) + "'), ('1', '" + twoByteLetters(125) + "');",
            {"(1) " + twoByteLetters(121) + " (2).htm", "(1) " + twoByteLetters(123) + ".htm"}}),
    palvo::test::caseName);

TEST(ExportRun, headingShowsTheWholeTitleOfAShortenedName) {
    ExportFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', '" +
        longName + "');");
    folders.run();
    const std::string page = readFile(folders.output.path() / "Palvo-eksport" /
                                      ("(1) " + std::string(247, 'a') + ".htm"));
    EXPECT_NE(page.find("\r\n<h2> &nbsp; (1) " + longName + "</h2>\r\n"), std::string::npos);
}

TEST(ExportRun, missingColumnIsNamedInTheOrderTheTitleIsRead) {
    ExportFolders folders(
        "DROP TABLE ConversationEntities;"
        "CREATE TABLE ConversationEntities (ContactNumber TEXT, ContactLastName TEXT);"
        "INSERT INTO ConversationEntities VALUES ('1', 'Nordmann');");
    EXPECT_EQ(folders.runFailing(), "Field 'ContactFirstName' not found");
}

TEST(ExportRun, pageFromEarlierRunIsReplacedInFull) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path page = folders.output.path() / "Palvo-eksport" / "(1) .htm";
    test::writeFile(page, std::string(100000, 'x'));
    folders.run();
    EXPECT_EQ(readFile(page), pageBytes("(1) ", {}));
}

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
    folders.store.connection.close();
    std::string bytes = readFile(file);
    bytes[bytes.size() - 4096] = '\x7F';
    test::writeFile(file, bytes);
    folders.store.connection.open(file.string());

    EXPECT_EQ(folders.runFailing(), "database disk image is malformed");
    const auto files = exportedFiles(folders.output.path());
    EXPECT_GT(files.size(), 1000u);
    EXPECT_EQ(files.size(), static_cast<std::size_t>(folders.counters.countConv));
    EXPECT_EQ(files.count("(2000) .htm"), 0u);
}

TEST(ExportRun, folderInPlaceOfPageFileIsCannotCreate) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path page = folders.output.path() / "Palvo-eksport" / "(1) .htm";
    fs::create_directories(page / "inside");
    EXPECT_EQ(folders.runFailing(), "Cannot create file \"" + page.string() + "\". Is a directory");
    EXPECT_EQ(test::folderSnapshot(folders.output.path()),
              "Palvo-eksport\n5\n<dir>\nPalvo-eksport/(1) .htm\n5\n<dir>\nPalvo-eksport/(1) "
              ".htm/inside\n5\n<dir>\n");
}

TEST(ExportRun, outputFolderThatIsAFileIsCannotCreate) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    test::writeFile(folders.output.path() / "Palvo-eksport", "a file");
    EXPECT_EQ(folders.runFailing(),
              "Cannot create file \"" +
                  (folders.output.path() / "Palvo-eksport" / "(1) .htm").string() +
                  "\". Not a directory");
}

// Root writes into any folder, so the refusal is tried by an unprivileged child process.
TEST(ExportRun, readOnlyExportFolderIsCannotCreateAndKeepsThePage) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");
    fs::permissions(folders.output.path(), fs::perms(0755));
    fs::permissions(folders.store.folder.path(), fs::perms(0755));
    fs::permissions(folders.store.folder.path() / "PalvoKVX.db", fs::perms(0644));
    fs::permissions(exportFolder, fs::perms(0555));

    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        folders.store.connection.open(folders.store.folder / "PalvoKVX.db");
        const std::string message = folders.runFailing();
        (void)!::write(pipe[1], message.data(), message.size());
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<std::size_t>(got));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);

    EXPECT_EQ(message, "Cannot create file \"" + (exportFolder / "(1) .htm").string() +
                           "\". Permission denied");
    fs::permissions(exportFolder, fs::perms(0755));
    EXPECT_EQ(test::folderSnapshot(exportFolder), "(1) .htm\n12\nearlier page\n");
}

// A full disk as the process sees it: the file size limit makes writes fail partway.
TEST(ExportRun, failedWriteIsStreamWriteErrorAndLeavesEarlierPageIntact) {
    ExportFolders folders("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const fs::path exportFolder = folders.output.path() / "Palvo-eksport";
    test::writeFile(exportFolder / "(1) .htm", "earlier page");

    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message = folders.runFailing();
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(test::folderSnapshot(exportFolder), "(1) .htm\n12\nearlier page\n");
}

} // namespace
} // namespace palvo
