#include "export/MessageBlocks.h"

#include "export/ExportRun.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "store/Selection.h"
#include "tests/export/ExportFixture.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;

const std::string contact = "+4711";
const std::string right = "<div id=\"fr\">";
const std::string left = "<div id=\"fl\">";
const std::string closeRight = "</div><p style=\"clear: right;\">&nbsp;</p>";
const std::string closeLeft = "</div><p style=\"clear: left;\">&nbsp;</p>";

// Rows of contact +4711: (TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName,
// ServerId). 1709283600000 is 2024-03-01 09:00:00 UTC.
std::string messageRows(const std::string& values) {
    return "INSERT INTO MessageEntities (TimeStampUnixTime, Direction, Payload, AttachmentGroup, "
           "FileName, ServerId, ContactNumber) SELECT column1, column2, column3, column4, column5, "
           "column6, '+4711' FROM (VALUES " +
           values + ");";
}

struct BlockCase {
    const char* name;
    std::string rows;
    std::vector<std::string> files;    // created under Downloaded/, relative
    std::vector<std::string> expected; // "{db}" stands for the store folder
    ExportCounters counters;
    std::int32_t groupPos;
};

// "{db}" becomes the store folder; the "/" of the path after it, the system's separator.
std::string withStoreFolder(std::string line, const std::string& folder) {
    for (std::size_t at; (at = line.find("{db}")) != std::string::npos;) {
        for (std::size_t c = at + 4; c < line.size() && line[c] != '"'; ++c)
            if (line[c] == '/')
                line[c] = platform::pathSeparator;
        line.replace(at, 4, folder);
    }
    return line;
}

std::vector<BlockCase> blockCases() {
    std::vector<BlockCase> cases = {
        {"textRight",
         "(1709283600000, 0, 'Hei', NULL, NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>Hei</p>", closeRight},
         {0, 1, 0, 0},
         1},
        {"textLeft",
         "(1709283600000, 1, 'Hei', '', '', '')",
         {},
         {left + "01.03.2024 09:00:00<br>", "<p>Hei</p>", closeLeft},
         {0, 1, 0, 0},
         1},
        {"directionTwo",
         "(1709283600000, 2, 'a', NULL, NULL, NULL)",
         {},
         {"<div>01.03.2024 09:00:00<br>", "<p>a</p>", "</div>"},
         {0, 1, 0, 0},
         1},
        {"directionMinusOne",
         "(1709283600000, -1, 'a', NULL, NULL, NULL)",
         {},
         {"<div>01.03.2024 09:00:00<br>", "<p>a</p>", "</div>"},
         {0, 1, 0, 0},
         1},
        {"directionNullIsRight",
         "(1709283600000, NULL, 'a', NULL, NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", closeRight},
         {0, 1, 0, 0},
         1},
        {"direction2To32Plus1IsLeft",
         "(1709283600000, 4294967297, 'a', NULL, NULL, NULL)",
         {},
         {left + "01.03.2024 09:00:00<br>", "<p>a</p>", closeLeft},
         {0, 1, 0, 0},
         1},
        {"escapedTextWithLineBreak",
         "(1709283600000, 0, 'a & b <c> \"d\"' || char(13,10) || 'e', NULL, NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a &amp; b &lt;c&gt; &quot;d&quot;\r\ne</p>",
          closeRight},
         {0, 1, 0, 0},
         1},
        {"downloadedAttachment",
         "(1709283600000, 1, 'not shown', NULL, 'a.pdf', 's1')",
         {"s1/a.pdf"},
         {left + "01.03.2024 09:00:00<br>",
          "<li><a href=\"file:{db}/Downloaded/s1/a.pdf\">a.pdf</a></li>", closeLeft},
         {0, 0, 1, 0},
         1},
        {"attachmentOnServer",
         "(1709283600000, 0, 'x', NULL, 'a&b.pdf', 's1')",
         {},
         {right + "01.03.2024 09:00:00<br>", "<li>a&amp;b.pdf (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
#ifndef _WIN32 // "?" cannot be part of a file name on Windows
        {"linkTargetEncodesPercentHashQuestion",
         "(1709283600000, 0, 'x', NULL, '50% #1?.txt', 's&1')",
         {"s&1/50% #1?.txt"},
         {right + "01.03.2024 09:00:00<br>",
          "<li><a href=\"file:{db}/Downloaded/s&amp;1/50%25 %231%3F.txt\">50% #1?.txt</a></li>",
          closeRight},
         {0, 0, 1, 0},
         1},
#else
        {"linkTargetEncodesPercentHash",
         "(1709283600000, 0, 'x', NULL, '50% #1.txt', 's&1')",
         {"s&1/50% #1.txt"},
         {right + "01.03.2024 09:00:00<br>",
          "<li><a href=\"file:{db}/Downloaded/s&amp;1/50%25 %231.txt\">50% #1.txt</a></li>",
          closeRight},
         {0, 0, 1, 0},
         1},
#endif
        {"serverIdLeavingDownloadedIsOnServer",
         "(1709283600000, 0, 'x', NULL, 'a.pdf', '../s1')",
         {"s1/a.pdf"},
         {right + "01.03.2024 09:00:00<br>", "<li>a.pdf (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"fileNameWithNulIsOnServer",
         "(1709283600000, 0, 'x', NULL, CAST(X'612E70646600657865' AS TEXT), 's1')",
         {"s1/a.pdf"},
         {right + "01.03.2024 09:00:00<br>",
          std::string("<li>a.pdf\0exe (P&aring; server)</li>", 36), closeRight},
         {0, 0, 1, 1},
         1},
        {"fileNameDotIsOnServer",
         "(1709283600000, 0, 'x', NULL, '.', 's1')",
         {"s1/x"},
         {right + "01.03.2024 09:00:00<br>", "<li>. (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"folderInPlaceOfFileIsOnServer",
         "(1709283600000, 0, 'x', NULL, 'dir', 's1')",
         {"s1/dir/inner"},
         {right + "01.03.2024 09:00:00<br>", "<li>dir (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"emptyPayloadWritesNothing",
         "(1709283600000, 0, '', NULL, NULL, NULL), (1709283660000, 0, NULL, NULL, 'a', 's')",
         {},
         {},
         {0, 0, 0, 0},
         1},
        {"groupOfThree",
         "(1709283600000, 1, 'a', 'g', NULL, NULL), (1709283660000, 1, 'f', 'g', 'f.txt', 's'),"
         "(1709283720000, 0, 'c', 'g', NULL, NULL)",
         {},
         {left + "01.03.2024 09:00:00<br>", "<p>a</p>", "<li>f.txt (P&aring; server)</li>",
          "<p>c</p>", closeRight},
         {0, 2, 1, 1},
         1},
        {"groupWithEmptyMiddleStaysOpen",
         "(1709283600000, 0, 'a', 'g', NULL, NULL), (1709283660000, 0, '', 'g', NULL, NULL),"
         "(1709283720000, 0, 'c', 'g', NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>"},
         {0, 2, 0, 0},
         3},
        {"openGroupThenLoneMessageNestsABlock",
         "(1709283600000, 0, 'a', 'g', NULL, NULL), (1709283660000, 0, '', 'g', NULL, NULL),"
         "(1709283720000, 0, 'c', 'g', NULL, NULL), (1709283780000, 1, 'lone', NULL, NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>",
          left + "01.03.2024 09:03:00<br>", "<p>lone</p>", closeLeft},
         {0, 3, 0, 0},
         1},
        {"openGroupContinuedByAnotherGroup",
         "(1709283600000, 0, 'a', 'g', NULL, NULL), (1709283660000, 0, '', 'g', NULL, NULL),"
         "(1709283720000, 0, 'c', 'g', NULL, NULL), (1709283780000, 1, 'h1', 'h', NULL, NULL),"
         "(1709283840000, 1, 'h2', 'h', NULL, NULL), (1709283900000, 1, 'h3', 'h', NULL, NULL),"
         "(1709283960000, 1, 'h4', 'h', NULL, NULL)",
         {},
         // groupPos goes on from 3, so the block closes at h2 (groupPos 4 of group h's 4 rows)
         // and h3 opens a new one that stays open.
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>", "<p>h1</p>", "<p>h2</p>",
          closeLeft, left + "01.03.2024 09:05:00<br>", "<p>h3</p>", "<p>h4</p>"},
         {0, 6, 0, 0},
         3},
        {"groupInterleavedWithLoneMessage",
         "(1709283600000, 0, 'g1', 'g', NULL, NULL), (1709283660000, 1, 'lone', NULL, NULL, NULL),"
         "(1709283720000, 0, 'g2', 'g', NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>g1</p>", left + "01.03.2024 09:01:00<br>",
          "<p>lone</p>", closeLeft, right + "01.03.2024 09:02:00<br>", "<p>g2</p>"},
         {0, 3, 0, 0},
         2},
        {"groupMatchesLiterallyAndOtherCaseAscii",
         "(1709283600000, 0, 'a', 'G_1', NULL, NULL), (1709283660000, 0, 'b', 'g_1', NULL, NULL),"
         "(1709283720000, 0, 'other', 'gx1', NULL, NULL)",
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>b</p>", closeRight,
          right + "01.03.2024 09:02:00<br>", "<p>other</p>", closeRight},
         {0, 3, 0, 0},
         1},
    };

    BlockCase hundredTwenty{"groupOfHundredTwenty", "", {}, {right + "01.03.2024 09:00:00<br>"},
                            {0, 120, 0, 0},         1};
    for (int i = 0; i < 120; ++i) {
        hundredTwenty.rows += (i ? "," : "") + std::string("(") +
                              std::to_string(1709283600000 + i * 1000) + ", 0, 'm" +
                              std::to_string(i) + "', 'big', NULL, NULL)";
        hundredTwenty.expected.push_back("<p>m" + std::to_string(i) + "</p>");
    }
    hundredTwenty.expected.push_back(closeRight);
    cases.push_back(hundredTwenty);
    return cases;
}

class MessageBlockCases : public ::testing::TestWithParam<BlockCase> {};

TEST_P(MessageBlockCases, writeExactLinesAndCounts) {
    const BlockCase& blockCase = GetParam();
    test::StoreFolder store(messageRows(blockCase.rows));
    const std::string dbPath = test::utf8(store.folder.path());
    for (const std::string& file : blockCase.files)
        test::writeFile(store.folder.path() / "Downloaded" / test::pathOf(file), "bytes");
    const Clock clock = test::fixedClock();
    ExportCounters counters;
    int refreshes = 0;
    BlockState state{store.connection, dbPath, clock, counters,
                     [&refreshes](ExportStep) { ++refreshes; }};

    PageLines lines;
    AddMessageBlocks(state, contact, lines);

    std::vector<std::string> expected;
    for (const std::string& line : blockCase.expected)
        expected.push_back(withStoreFolder(line, dbPath));
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(counters.countMsg, blockCase.counters.countMsg);
    EXPECT_EQ(counters.countFiles, blockCase.counters.countFiles);
    EXPECT_EQ(counters.countFilesServer, blockCase.counters.countFilesServer);
    EXPECT_EQ(state.groupPos, blockCase.groupPos);
    EXPECT_EQ(refreshes, Selection(store.connection, "SELECT * FROM MessageEntities").rowCount());
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageBlockCases, ::testing::ValuesIn(blockCases()),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

// POSIX only: making a symbolic link on Windows takes a privilege or developer mode.
#ifndef _WIN32
TEST(MessageBlocks, linksFollowSymbolicLinksToFilesOnly) {
    test::StoreFolder store(messageRows("(1709283600000, 0, 'x', NULL, 'file', 'a'),"
                                           "(1709283660000, 0, 'x', NULL, 'folder', 'a'),"
                                           "(1709283720000, 0, 'x', NULL, 'broken', 'a')"));
    const fs::path downloaded = store.folder.path() / "Downloaded" / "a";
    test::writeFile(store.folder.path() / "target.txt", "bytes");
    fs::create_directories(downloaded);
    fs::create_symlink(store.folder.path() / "target.txt", downloaded / "file");
    fs::create_directory_symlink(store.folder.path(), downloaded / "folder");
    fs::create_symlink(store.folder.path() / "missing", downloaded / "broken");
    const Clock clock = test::fixedClock();
    ExportCounters counters;
    BlockState state{store.connection, test::utf8(store.folder.path()), clock, counters,
                     [](ExportStep) {}};

    PageLines lines;
    AddMessageBlocks(state, contact, lines);

    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[1], "<li><a href=\"file:" + downloaded.string() + "/file\">file</a></li>");
    EXPECT_EQ(lines[4], "<li>folder (P&aring; server)</li>");
    EXPECT_EQ(lines[7], "<li>broken (P&aring; server)</li>");
    EXPECT_EQ(counters.countFiles, 3);
    EXPECT_EQ(counters.countFilesServer, 2);
}
#endif

TEST(MessageBlocks, openBlockCarriesIntoNextConversation) {
    test::StoreFolder store(
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
        "AttachmentGroup) VALUES ('+47a', 1709283600000, 0, 'a1', 'g'), ('+47a', 1709283660000, 0, "
        "'', 'g'), ('+47b', 1709283720000, 1, 'b1', 'h'), ('+47b', 1709283780000, 1, 'b2', 'h'), "
        "('+47b', 1709283840000, 1, 'b3', 'h');");
    const Clock clock = test::fixedClock();
    ExportCounters counters;
    BlockState state{store.connection, test::utf8(store.folder.path()), clock, counters,
                     [](ExportStep) {}};

    PageLines first;
    AddMessageBlocks(state, "+47a", first);
    PageLines second;
    AddMessageBlocks(state, "+47b", second);

    EXPECT_EQ(first, (PageLines{right + "01.03.2024 09:00:00<br>", "<p>a1</p>"}));
    EXPECT_EQ(second, (PageLines{"<p>b1</p>", "<p>b2</p>", closeLeft,
                                 left + "01.03.2024 09:04:00<br>", "<p>b3</p>"}));
    EXPECT_EQ(state.groupPos, 2);
}

struct StampCase {
    const char* name;
    std::string rows;
    const char* error; // nullptr: no error
};

class TimeStampOfRow : public ::testing::TestWithParam<StampCase> {};

TEST_P(TimeStampOfRow, isReadOnlyByRowsThatOpenABlock) {
    test::StoreFolder store(messageRows(GetParam().rows));
    const Clock clock = test::fixedClock();
    ExportCounters counters;
    BlockState state{store.connection, test::utf8(store.folder.path()), clock, counters,
                     [](ExportStep) {}};
    PageLines lines;
    if (GetParam().error) {
        try {
            AddMessageBlocks(state, contact, lines);
            FAIL() << "no error";
        } catch (const Error& error) {
            EXPECT_EQ(std::string(error.what()), GetParam().error);
        }
    } else {
        EXPECT_NO_THROW(AddMessageBlocks(state, contact, lines));
    }
}

// NULL and texts sort after numbers, so the rows below come in the order given.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeStampOfRow,
    ::testing::Values(
        StampCase{"lettersOpeningABlock", "('abc', 0, 'x', NULL, NULL, NULL)",
                  "'abc' is not a valid integer value"},
        StampCase{"emptyOpeningABlock", "('', 0, 'x', NULL, NULL, NULL)",
                  "'' is not a valid integer value"},
        StampCase{"nullOpeningABlock", "(NULL, 0, 'x', NULL, NULL, NULL)",
                  "'' is not a valid integer value"},
        StampCase{"decimalOpeningABlock", "('19.99', 0, 'x', NULL, NULL, NULL)",
                  "'19.99' is not a valid integer value"},
        StampCase{"lettersOnContinuingRow",
                  "(1709283600000, 0, 'a', 'g', NULL, NULL), ('abc', 0, 'b', 'g', NULL, NULL)",
                  nullptr},
        StampCase{"lettersOnEmptyRow", "('abc', 0, '', NULL, NULL, NULL)", nullptr},
        StampCase{"textWithLeadingBlanks", "('  1999', 0, 'x', NULL, NULL, NULL)", nullptr}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace palvo
