// An export made to be handed over: attachments copied beside the pages and linked relatively,
// and the overview page.
#include "archive/Editions.h"
#include "export/ExportRun.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "tests/fixtures/Href.h"
#include "tests/fixtures/StoreFolder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <string_view>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// Downloaded files with blanks, "#", "%" and non-ASCII in their names, one attachment still on
// the server, and names that would leave the folder; a conversation without messages; a
// title with markup in it.
const char* const handoverRows = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactOrganization) VALUES
    ('1', 'Kari', 'Regnskap & <Revisjon>'), ('2', NULL, NULL), ('3', 'Ola', NULL);
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('1', 1709283600000, 1, 'Hei Kari!', NULL, NULL, NULL),
    ('1', 1709283660000, 0, 'f', 'g1', 'Kvittering mars.pdf', 's1'),
    ('1', 1709283661000, 0, 'f', 'g1', 'nr #1.txt', 's1'),
    ('1', 1709283662000, 0, 'f', 'g1', '100%.txt', 's 2'),
    ('1', 1709283663000, 0, 'f', 'g1', 'Blåbær.jpg', 's 2'),
    ('1', 1709283720000, 0, 'f', NULL, 'Borte.pdf', 's3'),
    ('1', 1709283780000, 1, 'f', NULL, 'x.txt', '..'),
    ('1', 1709283840000, 1, 'Ha det', NULL, NULL, NULL),
    ('3', 1709370000000, 0, 'f', NULL, '..', 's1'),
    ('3', 1709370060000, 1, 'Takk', NULL, NULL, NULL);
)sql";

// The store, its downloaded files and the output folder of one test. run() can be called
// repeatedly on the same folders, which the test of the second run relies on. A name or size
// changed here also changes the link lines, snapshots and byte sums the tests expect.
struct HandoverFolders {
    // The body runs once all members are initialised, so it can use both downloadedFiles and the
    // store's folder although they are declared further down.
    explicit HandoverFolders(const std::string& rows = handoverRows) : store(rows) {
        const fs::path downloaded = store.folder.path() / "Downloaded";
        for (const auto& [name, bytes] : downloadedFiles)
            test::writeFile(downloaded / test::pathOf(name), bytes);
        // Downloaded/../x.txt and Downloaded/s1/.. exist, yet no link may lead there.
        test::writeFile(store.folder.path() / "x.txt", "outside");
    }

    // Path below "Downloaded" and content of each file. The order is that of the rows of group g1
    // in handoverRows, because the link test compares the i-th link with the i-th pair; a file
    // added here needs its row at the same place.
    const std::vector<std::pair<std::string, std::string>> downloadedFiles = {
        {"s1/Kvittering mars.pdf", "%PDF-1.4"},
        {"s1/nr #1.txt", "nummer en"},
        {"s 2/100%.txt", "hundre"},
        {"s 2/Blåbær.jpg", std::string(300000, 'j')}};

    // Follows the fixture's own output folder, not a folder given to run() as its last argument.
    fs::path exportFolder() const { return output.path() / "Palvo-eksport"; }

    // Exports the store once and returns what was copied. An empty "to" stands for the fixture's
    // output folder. Settings and edition get the same output path, so that pages and copies land
    // in one place and the relative links between them hold.
    CopyTotals run(bool withAttachments, bool withIndex, const fs::path& to = {}) {
        const std::string outputPath = test::utf8(to.empty() ? output.path() : to);
        const ExportSettings settings{test::utf8(store.folder.path()), outputPath,
                                      test::fixedClock()};
        EditionChoice choice;
        choice.withAttachments = withAttachments;
        choice.withIndex = withIndex;
        RunEdition edition(choice, settings.dbPath, outputPath, settings.clock);
        exportConversations(store.connection, settings, counters, edition.edition());
        // copies() can be null, and the totals are then all at their defaults. They are returned
        // by value, since the edition ends with this call.
        return edition.copies() ? edition.copies()->totals() : CopyTotals{};
    }

    test::StoreFolder store;
    test::TempFolder output;
    // Handed by reference to the exports of this fixture. The one test that compares it does so
    // after a single run.
    ExportCounters counters;
};

// The lines of a page file, without the byte order mark and the line ends.
std::vector<std::string> linesOf(const fs::path& page) {
    // Expects the last line to end with "\r\n" like the others, for the search has to succeed
    // before "at" can move on. With "ab\r\ncd\r\n" the ends are found at 2 and 6, "at" goes to 4
    // and then 8, the size, and the loop stops.
    std::string bytes = readFile(page);
    bytes.erase(0, platform::pagePreamble().size());
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Picks the list entries in page order. An entry has to begin its line with "<li>" and fit on it,
// or it is not seen here.
std::vector<std::string> entryLines(const fs::path& page) {
    std::vector<std::string> entries;
    for (const std::string& line : linesOf(page))
        if (line.starts_with("<li>"))
            entries.push_back(line);
    return entries;
}

// The lines as the page encoding writes them (on Windows the system's code page).
std::vector<std::string> inPageEncoding(const std::vector<std::string>& lines) {
    // emplace_back() returns the new empty string, and the encoded line is appended straight into
    // it.
    std::vector<std::string> encoded;
    for (const std::string& line : lines)
        platform::appendInPageEncoding(encoded.emplace_back(), line);
    return encoded;
}

// Takes the first link of a line and skips lines without one. The 9 is the length of the opening
// up to and including the quote: in "<li><a href="x.htm">" the link starts at 4, its address at
// 13, the closing quote is at 18, and 18 - 4 - 9 leaves the five characters of x.htm.
std::vector<std::string> hrefsOf(const std::vector<std::string>& lines) {
    std::vector<std::string> hrefs;
    for (const std::string& line : lines)
        if (const std::size_t at = line.find("<a href=\""); at != std::string::npos)
            hrefs.push_back(line.substr(at + 9, line.find('"', at + 9) - at - 9));
    return hrefs;
}

// Page of contact 1. The angle brackets of the organisation become underscores in the file name
// while "&" stays; the overview page shows the title itself, with the brackets as references.
const char* const kariPage = "Kari  (1) Regnskap & _Revisjon_.htm";

TEST(Handover, downloadedAttachmentsAreCopiedAndLinkedByRelativeUrls) {
    HandoverFolders folders;
    const CopyTotals totals = folders.run(true, false);

    // An entry of the snapshot is a path, the length of its content and the content; a folder has
    // "<dir>" as content, hence its 5. Comparing the whole folder also shows that nothing was made
    // for s3 or for the row whose ServerId is "..".
    EXPECT_EQ(test::folderSnapshot(folders.exportFolder() / "vedlegg"),
              "s 2\n5\n<dir>\n"
              "s 2/100%.txt\n6\nhundre\n"
              "s 2/Blåbær.jpg\n300000\n" +
                  std::string(300000, 'j') +
                  "\n"
                  "s1\n5\n<dir>\n"
                  "s1/Kvittering mars.pdf\n8\n%PDF-1.4\n"
                  "s1/nr #1.txt\n9\nnummer en\n");
    // Links carry percent-encoded UTF-8: "#" is %23, as it would otherwise start a fragment, "%"
    // is %25, and "å" is its two bytes %C3%A5. The visible text keeps the name as stored. The last
    // two rows have no copy and therefore no link.
    const std::vector<std::string> kariEntries = {
        "<li><a href=\"vedlegg/s1/Kvittering%20mars.pdf\">Kvittering mars.pdf</a></li>",
        "<li><a href=\"vedlegg/s1/nr%20%231.txt\">nr #1.txt</a></li>",
        "<li><a href=\"vedlegg/s%202/100%25.txt\">100%.txt</a></li>",
        "<li><a href=\"vedlegg/s%202/Bl%C3%A5b%C3%A6r.jpg\">Blåbær.jpg</a></li>",
        "<li>Borte.pdf (P&aring; server)</li>",
        "<li>x.txt (P&aring; server)</li>"};
    EXPECT_EQ(entryLines(folders.exportFolder() / kariPage), inPageEncoding(kariEntries));
    // This is where vedlegg/../x.txt would end up, had the ServerId ".." been followed when
    // copying.
    EXPECT_FALSE(fs::exists(folders.exportFolder() / "x.txt"));
    // Downloaded/s1/.. exists but is the Downloaded folder itself, so the row is shown as still on
    // the server.
    EXPECT_EQ(entryLines(folders.exportFolder() / "Ola  (3) .htm"),
              std::vector<std::string>{"<li>.. (P&aring; server)</li>"});
    // Each link, resolved against the page's folder, names the copy of its file.
    const std::vector<std::string> hrefs = hrefsOf(kariEntries);
    // Has to stop the test when it fails, since the loop below indexes both lists with the same i.
    // The six entries give four links.
    ASSERT_EQ(hrefs.size(), folders.downloadedFiles.size());
    for (std::size_t i = 0; i < hrefs.size(); ++i) {
        const fs::path copy = folders.exportFolder() / test::pathOf(test::hrefPath(hrefs[i]));
        // Both sides are normalised, so that different spellings of the same path compare equal.
        EXPECT_EQ(fs::weakly_canonical(copy),
                  fs::weakly_canonical(folders.exportFolder() / "vedlegg" /
                                       test::pathOf(folders.downloadedFiles[i].first)));
        EXPECT_EQ(readFile(copy), folders.downloadedFiles[i].second) << hrefs[i];
    }
    EXPECT_EQ(totals.filesCopied, 4);
    // The lengths of "%PDF-1.4", "nummer en" and "hundre", and the 300000 bytes of the picture.
    EXPECT_EQ(totals.bytesCopied, 8u + 9u + 6u + 300000u);
    EXPECT_EQ(totals.upToDate, 0);
    EXPECT_EQ(folders.counters, (ExportCounters{3, 3, 7, 3}));
}

TEST(Handover, secondRunCopiesOnlyWhatIsNewOrChanged) {
    HandoverFolders folders;
    folders.run(true, false);
    const fs::path source = folders.store.folder.path() / "Downloaded" / "s1" / "nr #1.txt";
    const fs::path copy = folders.exportFolder() / "vedlegg" / "s1" / "nr #1.txt";
    // The copy takes over the time of its source. The next run can then tell an unchanged file by
    // size and time.
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(source));
    const std::string before = test::folderSnapshot(folders.output.path());

    const CopyTotals again = folders.run(true, false);
    EXPECT_EQ(again.filesCopied, 0);
    EXPECT_EQ(again.upToDate, 4);
    // Pages are written again by the second run, yet come out identical because the clock is
    // fixed.
    EXPECT_EQ(test::folderSnapshot(folders.output.path()), before);

    // The same size but another time is a change, as a new file is.
    test::writeFile(source, "nummer to");
    // "nummer to" is nine bytes long, as "nummer en" was, so the time alone has to give the change
    // away. It is set an hour back instead of relying on the write to alter it, which also shows
    // that an older source counts as changed.
    fs::last_write_time(source, fs::last_write_time(source) - std::chrono::hours(1));
    test::writeFile(folders.store.folder.path() / "Downloaded" / "s3" / "Borte.pdf", "kom");
    const CopyTotals changed = folders.run(true, false);
    // Copied are "nummer to" with 9 bytes and the newly arrived "kom" with 3; the other three
    // files of the first run are up to date.
    EXPECT_EQ(changed.filesCopied, 2);
    EXPECT_EQ(changed.bytesCopied, 9u + 3u);
    EXPECT_EQ(changed.upToDate, 3);
    EXPECT_EQ(readFile(copy), "nummer to");
    EXPECT_EQ(fs::last_write_time(copy), fs::last_write_time(source));
}

// Without copies the link lines and the pages are those of an export without the options: the
// overview page comes on top of them.
TEST(Handover, indexAloneLeavesThePagesAsTheyAre) {
    // Exports one store twice, once with no edition at all and once with the overview alone, into
    // separate folders.
    HandoverFolders folders;
    test::TempFolder plain;
    {
        ExportSettings settings{test::utf8(folders.store.folder.path()), test::utf8(plain.path()),
                                test::fixedClock()};
        exportConversations(folders.store.connection, settings, folders.counters);
    }
    folders.run(false, true);
    // With the overview page out of the way the whole folders can be compared, which also rules
    // out an attachment folder made for nothing.
    fs::remove(folders.exportFolder() / "index.htm");
    EXPECT_EQ(test::folderSnapshot(folders.exportFolder()),
              test::folderSnapshot(plain.path() / "Palvo-eksport"));
}

// Builds the expected page from the head of a real page and the lines written out below, then
// compares the file byte for byte.
TEST(Handover, overviewPageListsEveryPageInTheOrderWritten) {
    HandoverFolders folders;
    folders.run(true, true);

    std::vector<std::string> expected = linesOf(folders.exportFolder() / kariPage);
    expected.resize(29); // the head and the logo line, as every page has them
    // Contact 1 has eight rows, two texts and six attachments, whether copied or not. The times
    // are those of its first and last row, 240000 ms or four minutes apart. Contact 2 has no rows
    // and so no times, and a single message takes the singular "melding".
    for (const char* line : {
             "<br><h1>&nbsp; Oversikt over samtalene</h1>",
             "</p><hr>",
             "<ul>",
             "<li><a href=\"Kari%20%20%281%29%20Regnskap%20%26%20_Revisjon_.htm\">Kari  (1) "
             "Regnskap &amp; &lt;Revisjon&gt;</a>: 2 meldinger, 6 vedlegg, 01.03.2024 09:00:00 "
             "&ndash; 01.03.2024 09:04:00</li>",
             "<li><a href=\"%282%29%20.htm\">(2) </a>: 0 meldinger, 0 vedlegg</li>",
             "<li><a href=\"Ola%20%20%283%29%20.htm\">Ola  (3) </a>: 1 melding, 1 vedlegg, "
             "02.03.2024 "
             "09:00:00 &ndash; 02.03.2024 09:01:00</li>",
             "</ul>",
             "<hr>",
             "<center>15.12.2026 09:05:03</center>",
             "</body>",
             "</html>",
         })
        expected.emplace_back(line);
    // No conversion to the page encoding is needed: the first 29 lines were read from a page
    // already encoded, and the lines added are plain ASCII.
    std::string bytes(platform::pagePreamble());
    for (const std::string& line : expected)
        bytes += line + "\r\n";
    EXPECT_EQ(readFile(folders.exportFolder() / "index.htm"), bytes);
    // Every link of the overview opens its page.
    for (const std::string& href : hrefsOf(expected))
        EXPECT_TRUE(
            fs::is_regular_file(folders.exportFolder() / test::pathOf(test::hrefPath(href))))
            << href;
}

TEST(Handover, overviewOfAStoreWithoutConversationsHasNoLines) {
    // A statement that adds nothing takes the place of the default rows.
    HandoverFolders folders("SELECT 1;");
    folders.run(false, true);
    const std::vector<std::string> lines = linesOf(folders.exportFolder() / "index.htm");
    ASSERT_EQ(lines.size(), 37u);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 29, lines.end()),
              (std::vector<std::string>{
                  "<br><h1>&nbsp; Oversikt over samtalene</h1>", "</p><hr>", "<ul>", "</ul>",
                  "<hr>", "<center>15.12.2026 09:05:03</center>", "</body>", "</html>"}));
}

#ifndef _WIN32
// A named pipe in place of a downloaded file, which no copy can read.
fs::path pipeAt(const fs::path& pipe) {
    // mkfifo makes no missing folders, so they come first. EXPECT is used because a GoogleTest
    // ASSERT cannot stand in a function that returns a value.
    fs::create_directories(pipe.parent_path());
    EXPECT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    return pipe;
}

// A source that is no file to copy (here a named pipe) is shown on its page as not copied, with
// the reason, and counted and listed; the copies and pages after it are made as ever.
TEST(Handover, sourceThatCannotBeCopiedIsMarkedOnItsPageAndTheRunGoesOn) {
    // Contact 3 gets two more attachments: the pipe, and after it an ordinary file that shows the
    // run went on.
    HandoverFolders folders(std::string(handoverRows) +
                            "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, "
                            "Direction, Payload, FileName, ServerId) VALUES "
                            "('3', 1709370120000, 0, 'f', 'rør', 's4'), "
                            "('3', 1709370180000, 0, 'f', 'etter.txt', 's5');");
    // No one writes to this pipe, so a plain blocking open for reading would wait without end. The
    // run has to recognise it before reading.
    const fs::path pipe = pipeAt(folders.store.folder.path() / "Downloaded" / "s4" / "rør");
    test::writeFile(folders.store.folder.path() / "Downloaded" / "s5" / "etter.txt", "etter");

    // Set up by hand instead of through run(), which returns the totals but not the list of
    // failures.
    const ExportSettings settings{test::utf8(folders.store.folder.path()),
                                  test::utf8(folders.output.path()), test::fixedClock()};
    EditionChoice choice;
    choice.withAttachments = true;
    RunEdition edition(choice, settings.dbPath, settings.outputPath, settings.clock);
    exportConversations(folders.store.connection, settings, folders.counters, edition.edition());
    // Refers to what the edition hands out, so the edition must outlive the checks below.
    const AttachmentCopies& copies = *edition.copies();

    EXPECT_EQ(entryLines(folders.exportFolder() / "Ola  (3) .htm"),
              inPageEncoding({"<li>.. (P&aring; server)</li>",
                              "<li>rør (Ikke kopiert: ikke en vanlig fil)</li>",
                              "<li><a href=\"vedlegg/s5/etter.txt\">etter.txt</a></li>"}));
    // The four files of the fixture and etter.txt.
    EXPECT_EQ(copies.totals().filesCopied, 5);
    EXPECT_EQ(copies.totals().failed, 1);
    ASSERT_EQ(copies.failures().size(), 1u);
    const CopyFailure& failure = copies.failures().front();
    EXPECT_EQ(failure.source, test::utf8(pipe));
    EXPECT_EQ(failure.failure, platform::FileCopyResult::Failure::notAFile);
    EXPECT_EQ(readFile(folders.exportFolder() / "vedlegg" / "s5" / "etter.txt"), "etter");
    // A failed copy leaves no empty folder behind either.
    EXPECT_FALSE(fs::exists(folders.exportFolder() / "vedlegg" / "s4"));
}

// A long page goes to its file in pieces: a copy that failed is marked in the piece that links
// it, the first as well as the last.
TEST(Handover, copyThatFailedIsMarkedInEveryPieceOfALongPage) {
    // The same attachment is the first and the last row by time, with 6000 messages in between:
    // they end 6000 ms after the first row, long before the last one.
    HandoverFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
        "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'rør', 's4');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 6000) "
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) "
        "SELECT '1', 1709283600000 + i, i % 2, 'Melding ' || i FROM n;"
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
        "FileName, ServerId) VALUES ('1', 1709290000000, 0, 'f', 'rør', 's4');");
    const fs::path pipe = pipeAt(folders.store.folder.path() / "Downloaded" / "s4" / "rør");

    const CopyTotals totals = folders.run(true, false);

    EXPECT_EQ(entryLines(folders.exportFolder() / "(1) .htm"),
              inPageEncoding({"<li>rør (Ikke kopiert: ikke en vanlig fil)</li>",
                              "<li>rør (Ikke kopiert: ikke en vanlig fil)</li>"}));
    // Failures are counted per row, not per source: one pipe linked twice gives two.
    EXPECT_EQ(totals.failed, 2);
}
#endif

} // namespace
} // namespace palvo
