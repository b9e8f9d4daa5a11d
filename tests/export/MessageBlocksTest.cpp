/*
 * Checks how message rows become the classic lines of message blocks: which rows open, continue
 * and close a block, and how attachments are linked. Rows are either made up in memory or read
 * from a real store, and go through MessageBlocks into a sink that counts each entry before
 * ClassicMarkup turns it into lines. The blocks keep their position in a group from row to row,
 * and even from one conversation to the next, so results depend on row order and several tests
 * check the position left at the end. When attachments are tested in batches, lines wait for the
 * answers, so writeWaiting must run before lines or counters are compared.
 */
#include "export/MessageBlocks.h"

#include "export/AttachmentLinks.h"
#include "export/ClassicMarkup.h"
#include "export/ExportRun.h"
#include "platform/AsciiCase.h"
#include "platform/DownloadedFolder.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "store/ColumnReader.h"
#include "store/DatabaseError.h"
#include "store/MessageRows.h"
#include "store/RowFeed.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/Href.h"
#include "tests/fixtures/PrintCounters.h"
#include "tests/fixtures/StoreFolder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <thread>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// messageRows() writes the same number as an SQL literal, so the two must change together.
const std::string contact = "+4711";
// Direction 0 opens a block with this line and direction 1 with the next one; the cases for 2 and
// -1 expect a plain div instead.
const std::string right = "<div id=\"fr\">";
const std::string left = "<div id=\"fl\">";
// Which closing line is written depends on the row that closes the block, not on the one that
// opened it: groupOfThree opens left with direction 1 and closes right because its last row has
// direction 0.
const std::string closeRight = "</div><p style=\"clear: right;\">&nbsp;</p>";
const std::string closeLeft = "</div><p style=\"clear: left;\">&nbsp;</p>";

// A message row of contact +4711 as the blocks read it, without a store; the store's reading
// rules (NULL as empty text, a Direction's lowest 32 bits) are the store's tests' concern.
// 1709283600000 is 2024-03-01 09:00:00 UTC.
struct PlainRow : ColumnReader {
    // The brace lists in the cases follow this order: time stamp, direction, payload, group, file
    // name, ServerId. The last four are texts, so two of them swapped still compile.
    PlainRow(std::string timeStamp, std::int32_t rowDirection, std::string rowPayload,
             std::string attachmentGroup, std::string rowFileName, std::string rowServerId)
        : time(std::move(timeStamp)), direction(rowDirection), payload(std::move(rowPayload)),
          group(std::move(attachmentGroup)), fileName(std::move(rowFileName)),
          serverId(std::move(rowServerId)) {}

    // The views point into this row's own strings, so they hold only while the row lives and is
    // unchanged.
    std::string_view asTextView(std::string_view column) const override {
        // The names below are in lower case because the column is folded first; a column asked for
        // in another case is still found.
        const std::string name = foldedAscii(column);
        if (name == "timestampunixtime")
            return time;
        if (name == "payload")
            return payload;
        if (name == "attachmentgroup")
            return group;
        if (name == "filename")
            return fileName;
        if (name == "serverid")
            return serverId;
        if (name == "contactnumber")
            return contact;
        // A column the row doesn't know throws instead of reading as empty, so blocks that start
        // to read another text column fail here rather than pass with a blank.
        throw DatabaseError("Field '" + std::string(column) + "' not found");
    }
    // Answers with the direction whatever column is asked for, so a second integer column would
    // need a check of the name here.
    std::int32_t asInteger(std::string_view) const override { return direction; }

    std::string time;
    std::int32_t direction;
    std::string payload, group, fileName, serverId;
};

// The group sizes of a conversation's rows, and the files that lie under Downloaded/.
struct Conversation {
    std::vector<PlainRow> rows;
    std::set<std::string> files; // "ServerId/FileName"

    // The returned test looks into this object's files through its pointer, so the Conversation
    // must stay alive and in place as long as the test is used, also on the tester's thread.
    AttachmentTest downloaded() const {
        return [this](std::string_view serverId, std::string_view fileName) {
            return files.count(std::string(serverId) + "/" + std::string(fileName)) != 0;
        };
    }

    // The same lifetime rule holds for the blocks made here, as their group sizes are counted in
    // this object's rows on request.
    MessageBlocks blocks(EntrySink& sink) const {
        return MessageBlocks(
            sink,
            [this](std::string_view group, std::string_view) {
                // Counts rows with an empty payload too. That is why a group of three with an
                // empty middle row has size 3 although only two of its rows are written. The
                // contact number is ignored, since the rows belong to one contact.
                return std::count_if(rows.begin(), rows.end(),
                                     [&group](const PlainRow& row) { return row.group == group; });
            },
            downloaded());
    }
    static inline const std::string dbPath = "/home/kari/Dalmund/Palvo KVX";
    // dbPath as a link writes it, with the blank as %20. Change both together.
    static inline const std::string dbLink = "/home/kari/Dalmund/Palvo%20KVX";
};

// The classic lines that the blocks' stream writes, counted as a run counts them.
struct Written {
    // Entries pass from counted, which the blocks are given, to sink and from there through markup
    // into lines.
    Written(const std::string& dbPath, const Clock& clock) : markup(dbPath, clock) {}

    // Holds a reference to the Written it belongs to. A copied Written would keep writing into the
    // lines of the first one, so it is made in place and passed by reference.
    struct Lines : EntrySink {
        explicit Lines(Written& into) : written(into) {}
        void take(const BlockEntry& entry) override { written.markup.append(written.lines, entry); }
        Written& written;
    };

    ClassicMarkup markup;
    PageLines lines;
    ExportCounters counters;
    // Declared after markup and lines and before counted: members are initialised in this order,
    // and counted is given both the counters and this sink.
    Lines sink{*this};
    CountedEntries counted{counters, sink};
};

// One conversation and what it must leave behind: the lines, the counters and the position in the
// group after its last row.
struct BlockCase {
    const char* name;
    std::vector<PlainRow> rows;
    std::set<std::string> files; // downloaded, as "ServerId/FileName"
    // "{dbLink}" stands for the store folder as a link writes it, "{/}" for a separator.
    std::vector<std::string> expected;
    // In the cases below the second number counts texts, the third attachments and the fourth
    // those attachments marked as on the server. An attachment that isn't downloaded therefore
    // gives 0, 0, 1, 1.
    ExportCounters counters;
    // The position the next written row would take, back to 1 once a block closes. In
    // groupWithEmptyMiddleStaysOpen, row a takes 1, the empty row takes none and c takes 2; the
    // group's size of 3 is never met, so the block stays open and 3 is left.
    std::int32_t groupPos;
};

std::string withStoreFolder(std::string line) {
    // Both loops search from the start again after each replacement. They end because neither
    // replacement contains its own marker; 8 and 3 are the lengths of the markers.
    for (std::size_t at; (at = line.find("{dbLink}")) != std::string::npos;)
        line.replace(at, 8, Conversation::dbLink);
    for (std::size_t at; (at = line.find("{/}")) != std::string::npos;)
        line.replace(at, 3, 1, platform::pathSeparator);
    return line;
}

// A row with an empty payload writes nothing, even if it names a file. A row with a payload and a
// file name writes only the attachment, which is why the text "not shown" appears in no expected
// line. Where a name or ServerId must not be linked, files still lists it, so the fixture would
// answer that it is downloaded and the "server" line has to come from the blocks' own rules.
std::vector<BlockCase> blockCases() {
    // Strings that contain a NUL are given with their length, as a plain literal would end at the
    // NUL. The name a.pdf, the NUL and exe make 9 bytes, "s1/" in front makes 12, and the whole
    // list line has 36.
    std::vector<BlockCase> cases = {
        {"textRight",
         {{"1709283600000", 0, "Hei", "", "", ""}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>Hei</p>", closeRight},
         {0, 1, 0, 0},
         1},
        {"textLeft",
         {{"1709283600000", 1, "Hei", "", "", ""}},
         {},
         {left + "01.03.2024 09:00:00<br>", "<p>Hei</p>", closeLeft},
         {0, 1, 0, 0},
         1},
        {"directionTwo",
         {{"1709283600000", 2, "a", "", "", ""}},
         {},
         {"<div>01.03.2024 09:00:00<br>", "<p>a</p>", "</div>"},
         {0, 1, 0, 0},
         1},
        {"directionMinusOne",
         {{"1709283600000", -1, "a", "", "", ""}},
         {},
         {"<div>01.03.2024 09:00:00<br>", "<p>a</p>", "</div>"},
         {0, 1, 0, 0},
         1},
        {"escapedTextWithLineBreak",
         {{"1709283600000", 0, "a & b <c> \"d\"\r\ne", "", "", ""}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a &amp; b &lt;c&gt; &quot;d&quot;\r\ne</p>",
          closeRight},
         {0, 1, 0, 0},
         1},
        {"downloadedAttachment",
         {{"1709283600000", 1, "not shown", "", "a.pdf", "s1"}},
         {"s1/a.pdf"},
         {left + "01.03.2024 09:00:00<br>",
          "<li><a href=\"file:{dbLink}{/}Downloaded{/}s1{/}a.pdf\">a.pdf</a></li>", closeLeft},
         {0, 0, 1, 0},
         1},
        {"attachmentOnServer",
         {{"1709283600000", 0, "x", "", "a&b.pdf", "s1"}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<li>a&amp;b.pdf (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"serverIdLeavingDownloadedIsOnServer",
         {{"1709283600000", 0, "x", "", "a.pdf", "../s1"}},
         {"../s1/a.pdf"},
         {right + "01.03.2024 09:00:00<br>", "<li>a.pdf (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"fileNameWithNulIsOnServer",
         {{"1709283600000", 0, "x", "", std::string("a.pdf\0exe", 9), "s1"}},
         {std::string("s1/a.pdf\0exe", 12)},
         {right + "01.03.2024 09:00:00<br>",
          std::string("<li>a.pdf\0exe (P&aring; server)</li>", 36), closeRight},
         {0, 0, 1, 1},
         1},
        {"fileNameDotIsOnServer",
         {{"1709283600000", 0, "x", "", ".", "s1"}},
         {"s1/."},
         {right + "01.03.2024 09:00:00<br>", "<li>. (P&aring; server)</li>", closeRight},
         {0, 0, 1, 1},
         1},
        {"emptyPayloadWritesNothing",
         {{"1709283600000", 0, "", "", "", ""}, {"1709283660000", 0, "", "", "a", "s"}},
         {},
         {},
         {0, 0, 0, 0},
         1},
        {"groupOfThree",
         {{"1709283600000", 1, "a", "g", "", ""},
          {"1709283660000", 1, "f", "g", "f.txt", "s"},
          {"1709283720000", 0, "c", "g", "", ""}},
         {},
         {left + "01.03.2024 09:00:00<br>", "<p>a</p>", "<li>f.txt (P&aring; server)</li>",
          "<p>c</p>", closeRight},
         {0, 2, 1, 1},
         1},
        {"groupWithEmptyMiddleStaysOpen",
         {{"1709283600000", 0, "a", "g", "", ""},
          {"1709283660000", 0, "", "g", "", ""},
          {"1709283720000", 0, "c", "g", "", ""}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>"},
         {0, 2, 0, 0},
         3},
        {"openGroupThenLoneMessageNestsABlock",
         {{"1709283600000", 0, "a", "g", "", ""},
          {"1709283660000", 0, "", "g", "", ""},
          {"1709283720000", 0, "c", "g", "", ""},
          {"1709283780000", 1, "lone", "", "", ""}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>",
          left + "01.03.2024 09:03:00<br>", "<p>lone</p>", closeLeft},
         {0, 3, 0, 0},
         1},
        {"openGroupContinuedByAnotherGroup",
         {{"1709283600000", 0, "a", "g", "", ""},
          {"1709283660000", 0, "", "g", "", ""},
          {"1709283720000", 0, "c", "g", "", ""},
          {"1709283780000", 1, "h1", "h", "", ""},
          {"1709283840000", 1, "h2", "h", "", ""},
          {"1709283900000", 1, "h3", "h", "", ""},
          {"1709283960000", 1, "h4", "h", "", ""}},
         {},
         // groupPos goes on from 3, so the block closes at h2 (groupPos 4 of group h's 4 rows)
         // and h3 opens a new one that stays open.
         {right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>c</p>", "<p>h1</p>", "<p>h2</p>",
          closeLeft, left + "01.03.2024 09:05:00<br>", "<p>h3</p>", "<p>h4</p>"},
         {0, 6, 0, 0},
         3},
        {"groupInterleavedWithLoneMessage",
         {{"1709283600000", 0, "g1", "g", "", ""},
          {"1709283660000", 1, "lone", "", "", ""},
          {"1709283720000", 0, "g2", "g", "", ""}},
         {},
         {right + "01.03.2024 09:00:00<br>", "<p>g1</p>", left + "01.03.2024 09:01:00<br>",
          "<p>lone</p>", closeLeft, right + "01.03.2024 09:02:00<br>", "<p>g2</p>"},
         {0, 3, 0, 0},
         2},
    };

    // A long group stays one block: one opening line with the time of row m0, 120 texts and one
    // closing line. The later time stamps, a second apart, show up nowhere.
    BlockCase hundredTwenty{"groupOfHundredTwenty", {}, {}, {right + "01.03.2024 09:00:00<br>"},
                            {0, 120, 0, 0},         1};
    for (int i = 0; i < 120; ++i) {
        hundredTwenty.rows.push_back(
            {std::to_string(1709283600000 + i * 1000), 0, "m" + std::to_string(i), "big", "", ""});
        hundredTwenty.expected.push_back("<p>m" + std::to_string(i) + "</p>");
    }
    // Row m119 takes position 120, the size of the group, so the block closes after it and the
    // position returns to 1.
    hundredTwenty.expected.push_back(closeRight);
    cases.push_back(hundredTwenty);
    return cases;
}

class MessageBlockCases : public ::testing::TestWithParam<BlockCase> {};

// Each case with its attachments tested at once and tested in batches on the tester's thread,
// their lines waiting for the answers.
TEST_P(MessageBlockCases, writeExactLinesAndCounts) {
    const BlockCase& blockCase = GetParam();
    const Conversation conversation{blockCase.rows, blockCase.files};
    const Clock clock = test::fixedClock();
    std::vector<std::string> expected;
    for (const std::string& line : blockCase.expected)
        expected.push_back(withStoreFolder(line));

    // Index 0 holds the reports of testing at once and index 1 those of testing in batches; kept
    // outside the loop so that the two can be compared after it.
    std::vector<ExportCounters> reported[2]; // the counters at each progress report
    for (const bool inBatches : {false, true}) {
        SCOPED_TRACE(inBatches ? "tested in batches" : "tested at once");
        Written written(Conversation::dbPath, clock);
        MessageBlocks blocks = conversation.blocks(written.counted);
        // Made in both passes but handed to the blocks only in the second; without testInBatches
        // the blocks test each attachment as its row is appended.
        AttachmentBatches batches(conversation.downloaded(), conversation.downloaded());
        if (inBatches)
            blocks.testInBatches(batches);
        // Copies the counters as they stand when the report comes, not when rowDone is called. In
        // batches a report can come later, together with the lines that waited.
        const std::function<void(ExportStep)> report = [&](ExportStep) {
            reported[inBatches].push_back(written.counters);
        };

        for (const PlainRow& row : blockCase.rows) {
            // rowDone follows each appendRow, so a report stands behind the lines of its own row.
            blocks.appendRow(row);
            blocks.rowDone(report);
        }
        // Writes what still waits for an answer. Without it the batched pass would compare lines
        // and counters that lack the last rows.
        blocks.writeWaiting();

        EXPECT_EQ(written.lines, expected);
        EXPECT_EQ(written.counters, blockCase.counters);
        EXPECT_EQ(blocks.groupPos(), blockCase.groupPos);
    }
    // Each row reports once, even one that writes nothing: emptyPayloadWritesNothing has two rows,
    // no lines and two reports. Comparing the counters report by report also shows that in batches
    // no report overtakes the lines before it.
    EXPECT_EQ(reported[0].size(), blockCase.rows.size());
    EXPECT_EQ(reported[1], reported[0]);
}

// A conversation with more attachments than the batches hold at once, and more lines than wait
// at once, while the tester is slow to begin: its lines and reports are those of testing each
// attachment at once.
TEST(MessageBlocks, longConversationTestedInBatchesIsWrittenAsTestedAtOnce) {
    Conversation conversation;
    // Every fifth row belongs to a group: rows 0 and 5 form group "0", rows 10 and 15 group "1".
    // Four lone rows lie between the two, and a lone row ends with its own block closed and the
    // position back at 1. Both rows of a group therefore open a block and neither closes one,
    // which makes two lines each and the four lines per group counted at the end.
    for (int row = 0; row < 6000; ++row) {
        const std::string name = std::to_string(row % 7) + ".pdf";
        conversation.rows.push_back(PlainRow{std::to_string(1709283600000 + row), row % 2, "x",
                                             row % 5 == 0 ? std::to_string(row / 10) : "",
                                             row % 3 == 0 ? "" : name, "s"});
        if (row % 2 == 0)
            conversation.files.insert("s/" + name);
    }
    const Clock clock = test::fixedClock();
    PageLines lines[2];
    std::vector<ExportCounters> reported[2];
    for (const bool inBatches : {false, true}) {
        Written written(Conversation::dbPath, clock);
        MessageBlocks blocks = conversation.blocks(written.counted);
        // Declared before batches, so it outlives them and the thread that sets it.
        std::atomic<bool> begun = false;
        AttachmentBatches batches(
            conversation.downloaded(), [&](std::string_view serverId, std::string_view fileName) {
                // exchange returns the old value, so only the first test sleeps. Rows go on being
                // appended meanwhile, which lets attachments and lines pile up behind it.
                if (!begun.exchange(true))
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return conversation.downloaded()(serverId, fileName);
            });
        if (inBatches)
            blocks.testInBatches(batches);
        const std::function<void(ExportStep)> report = [&](ExportStep) {
            reported[inBatches].push_back(written.counters);
        };
        for (const PlainRow& row : conversation.rows) {
            blocks.appendRow(row);
            blocks.rowDone(report);
        }
        blocks.writeWaiting();
        // Copied out, as written ends with this pass of the loop.
        lines[inBatches] = written.lines;
    }
    // 4,800 rows in blocks of their own, three lines each; 600 groups of two rows, four lines each.
    EXPECT_EQ(lines[0].size(), 16800u);
    // Compared as one value, so a failure tells only that the pages differ and not where.
    EXPECT_TRUE(lines[1] == lines[0]);
    EXPECT_EQ(reported[0].size(), 6000u);
    EXPECT_EQ(reported[1], reported[0]);
}

INSTANTIATE_TEST_SUITE_P(Rows, MessageBlockCases, ::testing::ValuesIn(blockCases()),
                         palvo::test::caseName);

// A link's href, read as a browser reads it (HTML references, then percent escapes), names
// the stored path byte for byte.
std::string resolvedHref(const std::string& line) {
    const std::string begin = "<li><a href=\"file:";
    // The first quote followed by a closing bracket ends the href, because a quote inside it is
    // written as &quot;.
    const std::size_t end = line.find("\">");
    // A line without a link gives a text that equals no stored path, so the failing comparison
    // shows the line itself.
    if (line.rfind(begin, 0) != 0 || end == std::string::npos)
        return "not a link line: " + line;
    return test::hrefPath(line.substr(begin.size(), end - begin.size()));
}

struct LinkCase {
    const char* name;
    std::string dbPath, serverId, fileName;
    // Unlike in the block cases the store folder is written out here, already encoded, because
    // each case brings its own.
    std::string line; // the link line; "{/}" stands for a separator
};

class LinkToDownloadedFile : public ::testing::TestWithParam<LinkCase> {};

TEST_P(LinkToDownloadedFile, hrefResolvesToTheStoredPath) {
    const LinkCase& link = GetParam();
    if (link.dbPath.find('\\') != std::string::npos && platform::pathSeparator == '\\')
        GTEST_SKIP() << "a backslash is a separator here";
    const Clock clock = test::fixedClock();
    Written written(link.dbPath, clock);
    MessageBlocks blocks(
        written.counted, [](std::string_view, std::string_view) { return 1; },
        [](std::string_view, std::string_view) { return true; });
    blocks.appendRow(PlainRow{"1709283600000", 0, "x", "", link.fileName, link.serverId});
    const PageLines& lines = written.lines;

    // Has to stop the test if it fails, since lines[1] is read next.
    ASSERT_EQ(lines.size(), 3u);
    // The first check fixes the exact spelling, the second its meaning: the decoded href must give
    // back the path that attachmentPath makes, so an expected line that is itself wrongly encoded
    // is caught too.
    EXPECT_EQ(lines[1], withStoreFolder(link.line));
    EXPECT_EQ(resolvedHref(lines[1]),
              platform::attachmentPath(link.dbPath, link.serverId, link.fileName));
}

// The href has two layers. Characters with a meaning in a URL are percent-encoded, so "50%
// #1?.txt" becomes 50%25%20%231%3F.txt, while &, quotes and angle brackets become HTML references.
// Well-formed UTF-8 stays as it is. Bytes that form no valid character are encoded one by one: a
// cut-off sequence (E2 82), a surrogate (ED A0 80), an overlong form (C0 AF) and FF. The visible
// link text gets only the HTML references and keeps its other bytes.
INSTANTIATE_TEST_SUITE_P(
    Paths, LinkToDownloadedFile,
    ::testing::Values(
        LinkCase{"percentHashQuestionAndBlanks", "/home/kari/Palvo KVX", "s&1", "50% #1?.txt",
                 "<li><a href=\"file:/home/kari/Palvo%20KVX{/}Downloaded{/}s&amp;1{/}"
                 "50%25%20%231%3F.txt\">50% #1?.txt</a></li>"},
        LinkCase{"blankEndingTheName", "/p", "s1", "a.pdf ",
                 "<li><a href=\"file:/p{/}Downloaded{/}s1{/}a.pdf%20\">a.pdf </a></li>"},
        LinkCase{"backslashInStoreFolder", "/home/a\\b", "s1", "a.pdf",
                 "<li><a href=\"file:/home/a%5Cb{/}Downloaded{/}s1{/}a.pdf\">a.pdf</a></li>"},
        LinkCase{"lineBreaksAndTab", "/p", "s1", "a\r\nb\tc",
                 "<li><a href=\"file:/p{/}Downloaded{/}s1{/}a%0D%0Ab%09c\">a\r\nb\tc</a></li>"},
        LinkCase{"otherControlCharacters", "/p", "s\x01", "\x1F\x7F",
                 "<li><a href=\"file:/p{/}Downloaded{/}s%01{/}%1F%7F\">\x1F\x7F</a></li>"},
        LinkCase{"htmlCharactersEscapedNotEncoded", "/p", "s1", "a&b\"<c>",
                 "<li><a href=\"file:/p{/}Downloaded{/}s1{/}a&amp;b&quot;&lt;c&gt;\">"
                 "a&amp;b&quot;&lt;c&gt;</a></li>"},
        // Letters that the page encoding carries (UTF-8, and 1252 where the Windows tests run).
        LinkCase{"wellFormedUtf8AsStored", "/p", "s1", "k\xC3\xA5re\xE2\x82\xAC",
                 "<li><a href=\"file:/p{/}Downloaded{/}s1{/}k\xC3\xA5re\xE2\x82\xAC\">"
                 "k\xC3\xA5re\xE2\x82\xAC</a></li>"},
        LinkCase{"malformedUtf8Encoded", "/p", "caf\xE9", "\xE2\x82.\xED\xA0\x80\xC0\xAF\xFF",
                 "<li><a href=\"file:/p{/}Downloaded{/}caf%E9{/}%E2%82.%ED%A0%80%C0%AF%FF\">"
                 "\xE2\x82.\xED\xA0\x80\xC0\xAF\xFF</a></li>"}),
    palvo::test::caseName);

struct StampCase {
    const char* name;
    std::vector<PlainRow> rows;
    const char* error; // nullptr: no error
};

class TimeStampOfRow : public ::testing::TestWithParam<StampCase> {};

// A bad time stamp matters only where it would be shown. In lettersOnContinuingRow the second row
// of group g has "abc" and passes, because the first row already opened the block; a row with an
// empty payload is dropped before its stamp is read.
TEST_P(TimeStampOfRow, isReadOnlyByRowsThatOpenABlock) {
    const Conversation conversation{GetParam().rows, {}};
    const Clock clock = test::fixedClock();
    Written written(Conversation::dbPath, clock);
    MessageBlocks blocks = conversation.blocks(written.counted);
    const auto appendAll = [&] {
        for (const PlainRow& row : conversation.rows)
            blocks.appendRow(row);
    };
    if (GetParam().error) {
        // FAIL leaves the test when nothing was thrown, so a missing error can't pass unnoticed.
        try {
            appendAll();
            FAIL() << "no error";
        } catch (const Error& error) {
            // Made a string first, as two char pointers would be compared by address.
            EXPECT_EQ(std::string(error.what()), GetParam().error);
        }
    } else {
        EXPECT_NO_THROW(appendAll());
    }
}

// Leading blanks are accepted, but an empty text, letters and a decimal number are not, and the
// message quotes the text as it was stored.
INSTANTIATE_TEST_SUITE_P(
    Rows, TimeStampOfRow,
    ::testing::Values(
        StampCase{"lettersOpeningABlock",
                  {{"abc", 0, "x", "", "", ""}},
                  "'abc' is not a valid integer value"},
        StampCase{
            "emptyOpeningABlock", {{"", 0, "x", "", "", ""}}, "'' is not a valid integer value"},
        StampCase{"decimalOpeningABlock",
                  {{"19.99", 0, "x", "", "", ""}},
                  "'19.99' is not a valid integer value"},
        StampCase{"lettersOnContinuingRow",
                  {{"1709283600000", 0, "a", "g", "", ""}, {"abc", 0, "b", "g", "", ""}},
                  nullptr},
        StampCase{"lettersOnEmptyRow", {{"abc", 0, "", "", "", ""}}, nullptr},
        StampCase{"textWithLeadingBlanks", {{"  1999", 0, "x", "", "", ""}}, nullptr}),
    palvo::test::caseName);

// Whole runs of conversations on real stores: the rows, group sizes and attachment tests as a
// run has them.

// Rows of contact +4711: (TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName,
// ServerId).
std::string messageRows(const std::string& values) {
    // values is spliced in as SQL: one or more bracketed rows of six values, with texts in their
    // own quotes. SQLite names the columns of a VALUES list column1, column2 and so on, which lets
    // the contact number be added to each row here.
    return "INSERT INTO MessageEntities (TimeStampUnixTime, Direction, Payload, AttachmentGroup, "
           "FileName, ServerId, ContactNumber) SELECT column1, column2, column3, column4, column5, "
           "column6, '+4711' FROM (VALUES " +
           values + ");";
}

// A store with the objects a run needs around it. Its members are initialised in the order they
// are declared, and the later ones use the store, the clock and the sink before them. The blocks'
// functions hold a pointer to this object, so it must not be copied or moved.
struct StoreRun {
    explicit StoreRun(const std::string& rows) : store(rows) {}

    PageLines conversation(const std::string& number) {
        // Only the lines start anew. The counters, the refreshes and the blocks' position go on
        // from the conversation before, as they would in one run.
        written.lines.clear();
        RowFeed rowFeed(*messageRows, {number});
        // rowFeed lives only during this call, so group sizes can be asked for only while it runs.
        feed = &rowFeed;
        AddMessageBlocks(blocks, rowFeed, [this](ExportStep) { ++refreshes; });
        // Returned as a copy, which the next conversation's clear() doesn't touch.
        return written.lines;
    }

    test::StoreFolder store;
    const Clock clock = test::fixedClock();
    Written written{test::utf8(store.folder.path()), clock};
    std::unique_ptr<MessageRows> messageRows = messageRowsOf(store.connection, MessagePlan::linear);
    RowFeed* feed = nullptr; // the conversation's
    // Group sizes come from the feed of the current conversation and attachments are looked up on
    // disk, in place of the counted rows and the set of names used above.
    MessageBlocks blocks{written.counted,
                         [this](std::string_view group, std::string_view number) {
                             return feed->groupSize(group, number);
                         },
                         [this](std::string_view serverId, std::string_view fileName) {
                             return platform::fileExists(platform::attachmentPath(
                                 test::utf8(store.folder.path()), serverId, fileName));
                         }};
    // Counts one per progress report, over all conversations of this run.
    int refreshes = 0;
};

// The store's reading rules as the blocks meet them in a run: a NULL Direction reads as 0, one
// of 2 to the power 32, plus 1, as 1, and a NULL time stamp as the empty text.
struct StoredRowCase {
    const char* name;
    std::string rows;
    std::vector<std::string> expected;
    const char* error; // nullptr: no error
};

class StoredRow : public ::testing::TestWithParam<StoredRowCase> {};

TEST_P(StoredRow, readsByTheStoresRules) {
    StoreRun run(messageRows(GetParam().rows));
    // Both outcomes are checked: if nothing is thrown, the case must not name an error, and if
    // something is thrown, a case without one compares the message with "no error" and fails
    // showing it. The expected lines of a case with an error are not looked at.
    try {
        EXPECT_EQ(run.conversation(contact), GetParam().expected);
        EXPECT_EQ(GetParam().error, nullptr);
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().error ? GetParam().error : "no error");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, StoredRow,
    ::testing::Values(StoredRowCase{"directionNullIsRight",
                                    "(1709283600000, NULL, 'a', NULL, NULL, NULL)",
                                    {right + "01.03.2024 09:00:00<br>", "<p>a</p>", closeRight},
                                    nullptr},
                      StoredRowCase{"direction2To32Plus1IsLeft",
                                    "(1709283600000, 4294967297, 'a', NULL, NULL, NULL)",
                                    {left + "01.03.2024 09:00:00<br>", "<p>a</p>", closeLeft},
                                    nullptr},
                      StoredRowCase{"nullTimeStampOpeningABlock",
                                    "(NULL, 0, 'x', NULL, NULL, NULL)",
                                    {},
                                    "'' is not a valid integer value"}),
    palvo::test::caseName);

// POSIX only: making a symbolic link on Windows takes a privilege or developer mode.
#ifndef _WIN32
TEST(MessageBlocks, linksFilesAndLinksToFilesOnly) {
    // Each row is a lone attachment and writes three lines, so the five make 15 and the list lines
    // are 1, 4, 7, 10 and 13.
    StoreRun run(messageRows("(1709283600000, 0, 'x', NULL, 'file', 'a'),"
                             "(1709283660000, 0, 'x', NULL, 'folder', 'a'),"
                             "(1709283720000, 0, 'x', NULL, 'broken', 'a'),"
                             "(1709283780000, 0, 'x', NULL, 'dir', 'a'),"
                             "(1709283840000, 0, 'x', NULL, 'plain', 'a')"));
    const fs::path downloaded = run.store.folder.path() / "Downloaded" / "a";
    test::writeFile(run.store.folder.path() / "target.txt", "bytes");
    test::writeFile(downloaded / "plain", "bytes");
    fs::create_directories(downloaded / "dir");
    fs::create_symlink(run.store.folder.path() / "target.txt", downloaded / "file");
    // Leads to a folder that exists, so it shows that the target must be a file; merely reaching
    // something through the link isn't enough.
    fs::create_directory_symlink(run.store.folder.path(), downloaded / "folder");
    fs::create_symlink(run.store.folder.path() / "missing", downloaded / "broken");

    const PageLines lines = run.conversation(contact);

    ASSERT_EQ(lines.size(), 15u);
    // Compares with the raw path, which holds only while the path of the test folder has no
    // character that a link encodes.
    EXPECT_EQ(lines[1], "<li><a href=\"file:" + downloaded.string() + "/file\">file</a></li>");
    EXPECT_EQ(lines[4], "<li>folder (P&aring; server)</li>");
    EXPECT_EQ(lines[7], "<li>broken (P&aring; server)</li>");
    EXPECT_EQ(lines[10], "<li>dir (P&aring; server)</li>");
    EXPECT_EQ(lines[13], "<li><a href=\"file:" + downloaded.string() + "/plain\">plain</a></li>");
    // The link to a file and the plain file count as downloaded; the linked folder, the broken
    // link and the real folder are the three on the server.
    EXPECT_EQ(run.written.counters, (ExportCounters{0, 0, 5, 3}));
}
#endif

TEST(MessageBlocks, groupsMatchLiterallyAndAsciiLettersInEitherCase) {
    // With _ read as a LIKE wildcard, G_1 would also match gx1 and have size 3, so the block would
    // not close after b. With case respected, G_1 would have size 1 and the block would close
    // after a already.
    StoreRun run(messageRows("(1709283600000, 0, 'a', 'G_1', NULL, NULL),"
                             "(1709283660000, 0, 'b', 'g_1', NULL, NULL),"
                             "(1709283720000, 0, 'other', 'gx1', NULL, NULL)"));

    EXPECT_EQ(run.conversation(contact),
              (PageLines{right + "01.03.2024 09:00:00<br>", "<p>a</p>", "<p>b</p>", closeRight,
                         right + "01.03.2024 09:02:00<br>", "<p>other</p>", closeRight}));
}

TEST(MessageBlocks, openBlockCarriesIntoNextConversationAndEveryRowRefreshes) {
    StoreRun run(
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
        "AttachmentGroup) VALUES ('+47a', 1709283600000, 0, 'a1', 'g'), ('+47a', 1709283660000, 0, "
        "'', 'g'), ('+47b', 1709283720000, 1, 'b1', 'h'), ('+47b', 1709283780000, 1, 'b2', 'h'), "
        "('+47b', 1709283840000, 1, 'b3', 'h');");

    // Both conversations must go through the same run in this order, since the second continues
    // the block that the first leaves open.
    const PageLines first = run.conversation("+47a");
    const PageLines second = run.conversation("+47b");

    EXPECT_EQ(first, (PageLines{right + "01.03.2024 09:00:00<br>", "<p>a1</p>"}));
    // a1 took position 1 and the empty row none, so b1 goes on at 2 without an opening line. b2
    // takes 3, the size of group h, and closes the block; b3 then opens a new one at position 1.
    EXPECT_EQ(second, (PageLines{"<p>b1</p>", "<p>b2</p>", closeLeft,
                                 left + "01.03.2024 09:04:00<br>", "<p>b3</p>"}));
    EXPECT_EQ(run.blocks.groupPos(), 2);
    // Two rows and three rows, counting the empty one that wrote nothing.
    EXPECT_EQ(run.refreshes, 5);
}

} // namespace
} // namespace palvo
