// The archive edition of a store: its files, its parts, its pages whole, the same messages in
// the same blocks as the classic pages, and checksums a receiver can check.
#include "archive/ArchiveEdition.h"
#include "archive/Editions.h"
#include "export/ExportRun.h"
#include "export/Sha256.h"
#include "export/TimeStamp.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/fixtures/CaseName.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFolders;
using test::fixedSettings;
using test::readFile;

// Two conversations, the second without messages or a person's name. Times are Unix milliseconds,
// and the first is 09:00 in UTC, shown as 10:00 on the pages. Direction 1 comes out on the left, 0
// on the right and 2 in the middle. The four files of group g1 lie a second apart and share one
// block under one time line. The last text holds markup that must reach the page escaped.
const char* const smallStore = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName, ContactOrganization) VALUES
    ('4790000001', 'Kari', 'Nordmann', 'Regnskap & <Revisjon>'), ('4790000002', NULL, NULL, 'Firma');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('4790000001', 1709283600000, 1, 'Hei Kari!' || char(10) || 'Ny linje', NULL, NULL, NULL),
    ('4790000001', 1709283660000, 0, 'f', 'g1', 'Blåbær.jpg', 's1'),
    ('4790000001', 1709283661000, 0, 'f', 'g1', 'lyd.mp3', 's1'),
    ('4790000001', 1709283662000, 0, 'f', 'g1', 'film.webm', 's1'),
    ('4790000001', 1709283663000, 0, 'f', 'g1', 'rapport 1.pdf', 's1'),
    ('4790000001', 1709283720000, 2, 'f', NULL, 'Borte.pdf', 's3'),
    ('4790000001', 1709283840000, 1, '<script>alert(1)</script>', NULL, NULL, NULL);
)sql";

// Each path is a row's ServerId and FileName, paired with the bytes stored there. Borte.pdf has a
// row but no file, which gives the entry without a link and the 1 at the end of the counters. The
// 12345 bytes of the PDF become "12,3 kB", counted in thousands with a decimal comma.
const std::vector<std::pair<std::string, std::string>> smallFiles = {
    {"s1/Blåbær.jpg", "jpg"},
    {"s1/lyd.mp3", "mp3"},
    {"s1/film.webm", "webm"},
    {"s1/rapport 1.pdf", std::string(12345, 'p')}};

// The digest of a file as the checksum file must list it.
std::string digestOf(const fs::path& file) {
    // Hashes the bytes as they lie on disk after the run, so a file changed after its digest was
    // taken would show up as a difference.
    Sha256 hash;
    hash.update(readFile(file));
    return hexOf(hash.finish());
}

// One run over the small store is checked from several sides: the set of files, the counters, one
// page line for line, the overview's rows, the checksums and the search data. A deliberate change
// to the page frame or to a file name has to be followed here in more than one expectation.
TEST(Archive, smallStoreGivesEveryFileAWholePageAndChecksumsOfAllTheRest) {
    ArchiveFolders folders(smallStore, smallFiles);
    folders.run();

    // The angle brackets of the organisation become underscores in the folder name, while the
    // ampersand stays. The page's title keeps the real characters, so name and title must not be
    // built from the same escaped text.
    const std::string kari = "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/del-1.htm";
    const std::string other = "samtaler/(4790000002) Firma/del-1.htm";
    const std::string kariFolder = "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/";
    const std::string otherFolder = "samtaler/(4790000002) Firma/";
    // The set sorts by bytes, and the checksum comparison further down relies on that order. A new
    // file in the archive has to be added here, and it is then expected in the checksum list too.
    const std::set<std::string> files = {"arkiv.js",
                                         "arkiv.json",
                                         "index.htm",
                                         "logo.png",
                                         "om-arkivet.htm",
                                         "sjekksummer.sha256",
                                         "sok.htm",
                                         "sok.js",
                                         "sok/samtaler.js",
                                         "sok/stykke-1.js",
                                         "stil.css",
                                         "skjema/arkiv.schema.json",
                                         "skjema/melding.schema.json",
                                         kari,
                                         kariFolder + "deler.htm",
                                         kariFolder + "meldinger.jsonl",
                                         other,
                                         otherFolder + "deler.htm",
                                         otherFolder + "meldinger.jsonl",
                                         "vedlegg/s1/Blåbær.jpg",
                                         "vedlegg/s1/film.webm",
                                         "vedlegg/s1/lyd.mp3",
                                         "vedlegg/s1/rapport 1.pdf"};
    // Compares whole sets, so a leftover or unexpected file fails as surely as a missing one.
    EXPECT_EQ(folders.files(), files);
    // Two conversations, the empty one included, two texts, five attachments, and one attachment
    // whose file was not there to copy.
    EXPECT_EQ(folders.counters, (ExportCounters{2, 2, 5, 1}));

    // Conversation pages lie two folders down, so their links to shared files climb with "../../"
    // and work from any place the archive is moved to.
    const std::string head =
        R"(<a href="../../index.htm"><img class="logo" src="../../logo.png" alt="Palvo logo" )"
        R"(width="229" height="80"></a>)";
    // Time and version stand in the page itself, so the settings have to fix the clock for this
    // line to compare equal from run to run.
    const std::string footer =
        R"(<footer>Laget 2026-12-15 10:05:03 (UTC+01:00) av palvo-export 1.0.0 (20) &middot; )"
        R"(<a href="../../om-arkivet.htm">Om arkivet</a></footer>)";
    const std::string copies = "../../vedlegg/s1/";
    // Anchors run from m1 to m7 across the blocks, texts and attachments in one series. The line
    // break inside the first message stays within a single element, so a page line does not end at
    // a bare newline. An image, a sound, a film and another file each get markup of their own, and
    // the entry without a file has neither link nor size.
    EXPECT_EQ(
        folders.lines(kari),
        (std::vector<std::string>{
            "<!DOCTYPE html>",
            "<html lang=\"nb\">",
            "<head>",
            "<meta charset=\"utf-8\">",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
            "<title>Kari Nordmann (4790000001) Regnskap &amp; &lt;Revisjon&gt;</title>",
            "<link rel=\"stylesheet\" href=\"../../stil.css\">",
            "<script src=\"../../arkiv.js\" defer></script>",
            "</head>",
            "<body>",
            "<header>",
            head,
            "<h1><span class=\"liten\">Din samtale med</span>Kari Nordmann (4790000001) Regnskap "
            "&amp; &lt;Revisjon&gt;</h1>",
            "<p class=\"omfang\">2024-03-01, 2 meldinger, 5 vedlegg</p>",
            "<p class=\"sone\">Tider: Europe/Oslo</p>",
            "<nav class=\"deler\" aria-label=\"Deler av samtalen\">",
            "<a href=\"../../index.htm\">Oversikt</a>",
            "<a href=\"../../sok.htm\">S&oslash;k</a>",
            "<a href=\"deler.htm\">Alle deler</a>",
            "</nav>",
            "</header>",
            "<main>",
            "<div class=\"blokk venstre\">",
            "<p class=\"tid\">2024-03-01 10:00:00 (UTC+01:00)</p>",
            "<p class=\"melding\" id=\"m1\">Hei Kari!\nNy linje</p>",
            "</div>",
            "<div class=\"blokk hoyre\">",
            "<p class=\"tid\">2024-03-01 10:01:00 (UTC+01:00)</p>",
            "<figure class=\"melding vedlegg\" id=\"m2\"><a href=\"" + copies +
                "Bl%C3%A5b%C3%A6r.jpg\"><img src=\"" + copies +
                "Bl%C3%A5b%C3%A6r.jpg\" alt=\"Blåbær.jpg\" loading=\"lazy\"></a>"
                "<figcaption>Blåbær.jpg</figcaption></figure>",
            "<div class=\"melding vedlegg\" id=\"m3\"><audio controls preload=\"none\" src=\"" +
                copies + "lyd.mp3\"></audio><a class=\"navn\" href=\"" + copies +
                "lyd.mp3\">lyd.mp3</a></div>",
            "<div class=\"melding vedlegg\" id=\"m4\"><video controls preload=\"none\" src=\"" +
                copies + "film.webm\"></video><a class=\"navn\" href=\"" + copies +
                "film.webm\">film.webm</a></div>",
            "<p class=\"melding vedlegg\" id=\"m5\"><a href=\"" + copies +
                "rapport%201.pdf\">rapport 1.pdf</a> <span class=\"storrelse\">(12,3 "
                "kB)</span></p>",
            "</div>",
            "<div class=\"blokk midt\">",
            "<p class=\"tid\">2024-03-01 10:02:00 (UTC+01:00)</p>",
            "<p class=\"melding vedlegg\" id=\"m6\">Borte.pdf <span class=\"server\">(P&aring; "
            "server)</span></p>",
            "</div>",
            "<div class=\"blokk venstre\">",
            "<p class=\"tid\">2024-03-01 10:04:00 (UTC+01:00)</p>",
            "<p class=\"melding\" id=\"m7\">&lt;script&gt;alert(1)&lt;/script&gt;</p>",
            "</div>",
            "</main>",
            footer,
            "</body>",
            "</html>"}));

    // Newest activity first, titles escaped, every link ASCII.
    std::vector<std::string> rows;
    for (const std::string& line : folders.lines("index.htm"))
        if (line.starts_with("<li class=\"samtale\">"))
            rows.push_back(line);
    // The conversation without messages still gets its row and its link to a first part, but no
    // date, and it comes after the one with activity.
    EXPECT_EQ(rows,
              (std::vector<std::string>{
                  "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/"
                  "Kari%20Nordmann%20%284790000001%29%20Regnskap%20%26%20_Revisjon_/del-1.htm\">"
                  "Kari Nordmann (4790000001) Regnskap &amp; &lt;Revisjon&gt;</a> <span "
                  "class=\"detaljer\">2 meldinger, 5 vedlegg, 2024-03-01</span></li>",
                  "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/"
                  "%284790000002%29%20Firma/del-1.htm\">(4790000002) Firma</a> <span "
                  "class=\"detaljer\">0 meldinger, 0 vedlegg</span></li>"}));

    // Every file but the checksum file itself, once each, with its digest, as sha256sum -c
    // reads them (in the order the files were written).
    std::vector<std::string> expected;
    // Walks the set in byte order, which gives the expected lines sorted by path. The checksum
    // file is passed over because it cannot hold its own digest.
    for (const std::string& file : files)
        if (file != "sjekksummer.sha256")
            expected.push_back(digestOf(folders.archive() / test::pathOf(file)) + "  " + file);
    // A vector and not a set, so that a file listed twice makes the comparison fail.
    std::vector<std::string> listed;
    const std::string checksums = readFile(folders.archive() / "sjekksummer.sha256");
    // Goes from newline to newline and counts on one after the last line too, as each step
    // continues just past the newline found.
    for (std::size_t at = 0; at < checksums.size();) {
        const std::size_t end = checksums.find('\n', at);
        listed.push_back(checksums.substr(at, end - at));
        at = end + 1;
    }
    // A SHA-256 digest is 64 hex digits and two spaces follow it, so the path starts at 66.
    // Sorting by path brings the lines from writing order into the order of the set; sorting whole
    // lines would order them by digest.
    std::sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
        return a.substr(66) < b.substr(66);
    });
    EXPECT_EQ(listed, expected);
    // The digests alone would also match a copy that was damaged before it was hashed, so one
    // attachment is compared with its source bytes.
    EXPECT_EQ(readFile(folders.archive() / "vedlegg/s1/rapport 1.pdf"), std::string(12345, 'p'));

    // The search finds every entry as the part shows it, at its anchor and time.
    EXPECT_EQ(readFile(folders.archive() / "sok/stykke-1.js"),
              "palvoSok.stykke(1,\"Hei Kari!\\nNy linje\x1F\x1E"
              "Blåbær.jpg\x1F\x1Elyd.mp3\x1F\x1E"
              "film.webm\x1F\x1Erapport 1.pdf\x1F\x1E"
              "Borte.pdf\x1F<script>alert(1)</script>\",[1709283600,60,0,0,0,60,120],"
              "[0,1,1,7],[0,3600],7);\n");
    // Titles stand here as script strings, with & and < unescaped, while the folders are
    // percent-encoded for use in links. The pieces name a conversation by its place in this list,
    // counted from zero, so the empty one keeps its row: leaving one out would shift those after
    // it.
    EXPECT_EQ(readFile(folders.archive() / "sok/samtaler.js"),
              "palvoSok.samtaler({\"utc\":false,\"stykker\":1,\"samtaler\":[[\"Kari Nordmann "
              "(4790000001) Regnskap & <Revisjon>\",\"samtaler/Kari%20Nordmann%20%284790000001%29%"
              "20Regnskap%20%26%20_Revisjon_/\"],[\"(4790000002) Firma\",\"samtaler/"
              "%284790000002%29%20Firma/\"]]});\n");
}

// Without its search the archive has neither the page nor its data, and no page links to it.
TEST(Archive, withoutSearchHasNoSearchPageDataOrLink) {
    // Same store and files as the full run, so what differs in the file list comes from the search
    // setting alone.
    ArchiveFolders folders(smallStore, smallFiles);
    ArchiveSettings settings = fixedSettings();
    settings.search = false;
    folders.run(settings);

    const std::string kari = "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/del-1.htm";
    // The full list less sok.htm, sok.js and the files under sok; the rest must stay as it was.
    EXPECT_EQ(folders.files(),
              (std::set<std::string>{
                  "arkiv.js", "arkiv.json", "index.htm", "logo.png", "om-arkivet.htm",
                  "sjekksummer.sha256", "skjema/arkiv.schema.json", "skjema/melding.schema.json",
                  "stil.css", kari,
                  "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/"
                  "deler.htm",
                  "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/"
                  "meldinger.jsonl",
                  "samtaler/(4790000002) Firma/del-1.htm", "samtaler/(4790000002) Firma/deler.htm",
                  "samtaler/(4790000002) Firma/meldinger.jsonl", "vedlegg/s1/Blåbær.jpg",
                  "vedlegg/s1/film.webm", "vedlegg/s1/lyd.mp3", "vedlegg/s1/rapport 1.pdf"}));
    // Looks at one page of each of these kinds, at both folder depths. The literals are wrapped in
    // std::string because a braced list in a range-for needs elements of one type.
    for (const std::string& page : {kari, std::string("index.htm"), std::string("om-arkivet.htm")})
        for (const std::string& line : folders.lines(page))
            EXPECT_EQ(line.find("sok.htm"), std::string::npos) << page << ": " << line;
}

// A conversation's parts: at least N entries each, a block never split, entries numbered on
// across the parts.
struct PartCase {
    const char* name;
    // Pasted between VALUES and the closing semicolon, so it holds comma-separated rows without a
    // semicolon of its own.
    const char* rows; // of contact 1, after the columns of smallStore's rows
    // The outer list follows del-1, del-2 and so on, and the inner one holds ids such as "m4" in
    // page order.
    std::vector<std::vector<std::string>> parts; // the anchors of each part's entries
};

// Adds nothing of its own; gtest needs a class that carries the parameter type.
class ArchiveParts : public ::testing::TestWithParam<PartCase> {};

TEST_P(ArchiveParts, holdAtLeastNEntriesAndNeverSplitABlock) {
    ArchiveFolders folders(
        std::string(
            "INSERT INTO ConversationEntities (ContactNumber, "
            "ContactOrganization) VALUES ('1', 'x'); INSERT INTO MessageEntities (ContactNumber, "
            "TimeStampUnixTime, Direction, Payload, AttachmentGroup, "
            "FileName, ServerId) VALUES ") +
        GetParam().rows + ";");
    // N is three here, and the cases are laid out around that number.
    folders.run(fixedSettings(3));

    std::vector<std::vector<std::string>> parts;
    // Counts up until a part file is missing, so the number of parts is found and not assumed: one
    // too many or one too few makes the lists differ.
    for (std::size_t part = 1; fs::exists(folders.archive() / "samtaler" / "(1) x" /
                                          ("del-" + std::to_string(part) + ".htm"));
         ++part) {
        // Added before the page is read, so a part without entries shows up as an empty list
        // instead of vanishing.
        std::vector<std::string>& anchors = parts.emplace_back();
        // The five characters of space, id, equals sign and quote are skipped, then the text up to
        // the next quote is taken: from id="m4" comes m4. The m in the search text keeps other ids
        // out. One anchor is read per line, which fits pages that write an entry on one line.
        for (const std::string& line :
             folders.lines("samtaler/(1) x/del-" + std::to_string(part) + ".htm"))
            if (const std::size_t at = line.find(" id=\"m"); at != std::string::npos)
                anchors.push_back(line.substr(at + 5, line.find('"', at + 5) - at - 5));
    }
    EXPECT_EQ(parts, GetParam().parts);
}

// A part is closed only when a new block begins and it already holds three entries. In
// blockAcrossTheBoundaryStaysWhole the group starts when the part has two, so all its three files
// go in and the part ends with five; the next text then opens part two. In blockBeginsThePart
// three texts have filled the part, so the group moves on whole. The last part may hold fewer than
// three, and exactlyN leaves no empty part behind.
INSTANTIATE_TEST_SUITE_P(
    Sizes, ArchiveParts,
    ::testing::Values(
        PartCase{"oneMessage", "('1', 1000, 0, 'a', NULL, NULL, NULL)", {{"m1"}}},
        PartCase{"exactlyN",
                 "('1', 1000, 0, 'a', NULL, NULL, NULL), ('1', 2000, 1, 'b', NULL, NULL, NULL), "
                 "('1', 3000, 0, 'c', NULL, NULL, NULL)",
                 {{"m1", "m2", "m3"}}},
        PartCase{"nPlusOne",
                 "('1', 1000, 0, 'a', NULL, NULL, NULL), ('1', 2000, 1, 'b', NULL, NULL, NULL), "
                 "('1', 3000, 0, 'c', NULL, NULL, NULL), ('1', 4000, 0, 'd', NULL, NULL, NULL)",
                 {{"m1", "m2", "m3"}, {"m4"}}},
        PartCase{"blockAcrossTheBoundaryStaysWhole",
                 "('1', 1000, 0, 'a', NULL, NULL, NULL), ('1', 2000, 1, 'b', NULL, NULL, NULL), "
                 "('1', 3000, 0, 'f', 'g', 'x.txt', 's'), ('1', 3001, 0, 'f', 'g', 'y.txt', 's'), "
                 "('1', 3002, 0, 'f', 'g', 'z.txt', 's'), ('1', 4000, 0, 'd', NULL, NULL, NULL)",
                 {{"m1", "m2", "m3", "m4", "m5"}, {"m6"}}},
        PartCase{"blockBeginsThePart",
                 "('1', 1000, 0, 'a', NULL, NULL, NULL), ('1', 2000, 1, 'b', NULL, NULL, NULL), "
                 "('1', 2500, 1, 'c', NULL, NULL, NULL), ('1', 3000, 0, 'f', 'g', 'x.txt', 's'), "
                 "('1', 3001, 0, 'f', 'g', 'y.txt', 's')",
                 {{"m1", "m2", "m3"}, {"m4", "m5"}}}),
    test::caseName);

// No part links to the last one, so that a new part changes only the part before it and the
// list of parts.
TEST(Archive, partsLinkToTheirNeighboursTheListOfPartsAndTheOverview) {
    // Seven texts a second apart, all on the first day of Unix time. They have no group, so each
    // is a block of its own, and with three to a part they fall into parts of 3, 3 and 1.
    std::string rows;
    for (int message = 0; message < 7; ++message)
        rows += std::string(message ? ", " : "") + "('1', " + std::to_string(1000 * message) +
                ", 0, 'm', NULL, NULL, NULL)";
    ArchiveFolders folders("INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) "
                           "VALUES ('1', 'x'); "
                           "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, "
                           "Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES " +
                           rows + ";");
    folders.run(fixedSettings(3));

    // Part two is the one with a neighbour on both sides, so both links can be seen in it.
    const std::vector<std::string> lines = folders.lines("samtaler/(1) x/del-2.htm");
    const auto nav = std::find(lines.begin(), lines.end(),
                               "<nav class=\"deler\" aria-label=\"Deler av samtalen\">");
    // Stops the test here if the navigation is missing, since the next check steps forward from
    // this iterator and must not do so from the end.
    ASSERT_NE(nav, lines.end());
    // The seven lines after the opening tag, the closing tag included, so an extra link would push
    // that tag out of the range and fail.
    EXPECT_EQ(
        std::vector<std::string>(nav + 1, nav + 8),
        (std::vector<std::string>{
            "<a href=\"../../index.htm\">Oversikt</a>", "<a href=\"../../sok.htm\">S&oslash;k</a>",
            "<a href=\"deler.htm\">Alle deler</a>",
            "<a href=\"del-1.htm\" rel=\"prev\">&lsaquo; Forrige</a>", "<span>Del 2</span>",
            "<a href=\"del-3.htm\" rel=\"next\">Neste &rsaquo;</a>", "</nav>"}));
    // A conversation with several parts names the part in its title; the one-part page of the
    // small store has no such ending. The escaped bytes are an en dash in UTF-8.
    EXPECT_EQ(lines[5], "<title>(1) x \xE2\x80\x93 del 2</title>");
    // With no part after it, the last page keeps the word for the next one as plain text, not as a
    // link to a file that does not exist.
    const std::vector<std::string> last = folders.lines("samtaler/(1) x/del-3.htm");
    EXPECT_NE(std::find(last.begin(), last.end(), "<span class=\"inaktiv\">Neste &rsaquo;</span>"),
              last.end());
    // The overview counts the whole conversation, seven messages, and with three parts it links to
    // them all without an ellipsis.
    const std::vector<std::string> overview = folders.lines("index.htm");
    EXPECT_NE(
        std::find(overview.begin(), overview.end(),
                  "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/%281%29%20x/"
                  "del-1.htm\">(1) x</a> <span class=\"detaljer\">7 meldinger, 0 vedlegg, "
                  "1970-01-01</span> <span class=\"delene\">3 deler: <a href=\"samtaler/"
                  "%281%29%20x/del-1.htm\">1</a> <a href=\"samtaler/%281%29%20x/del-2.htm\">2</a> "
                  "<a href=\"samtaler/%281%29%20x/del-3.htm\">3</a></span></li>"),
        overview.end());
    // The part's page and its row in the list of parts count that part's own three messages, not
    // the conversation's seven. Both are looked up by position, so a line added earlier in either
    // page moves them.
    EXPECT_EQ(lines[13], "<p class=\"omfang\">Del 2, 1970-01-01, 3 meldinger, 0 vedlegg</p>");
    EXPECT_EQ(folders.lines("samtaler/(1) x/deler.htm")[20],
              "<li><a href=\"del-2.htm\">Del 2</a> <span class=\"detaljer\">1970-01-01, 3 "
              "meldinger, 0 vedlegg</span></li>");
}

TEST(Archive, timesInUtcWhenAskedFor) {
    ArchiveFolders folders(smallStore, smallFiles);
    ArchiveSettings settings = fixedSettings();
    // Changes the clock's zone and nothing else; the stored times stay the same.
    settings.clock.utc = true;
    folders.run(settings);

    const std::vector<std::string> lines =
        folders.lines("samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/del-1.htm");
    // The positions are those of the zone line and the first time line in the full page of the
    // small store. The same first message reads 10:00 there and 09:00 here.
    EXPECT_EQ(lines[14], "<p class=\"sone\">Tider: UTC</p>");
    EXPECT_EQ(lines[23], "<p class=\"tid\">2024-03-01 09:00:00 (UTC)</p>");
}

// The overview of thousands of conversations opens at once: a long conversation lists its first
// and last three parts, not hundreds of links.
TEST(ArchiveOverview, longConversationListsItsFirstAndLastParts) {
    // Made by hand, so no store with 20000 messages is needed. The numbers are 20 parts, 20000
    // messages and no attachments, and both times fall on the same day, which is why the row shows
    // one date and not a span.
    ArchivedConversation longOne{"Lang (1) ", "1", "Lang (1) ", 20, 20000, 0, 1000, 2000};
    const PageLines page = overviewPage({longOne}, fixedSettings().clock, "no", "test", true);
    const auto row = std::find_if(page.begin(), page.end(), [](const std::string& line) {
        return line.starts_with("<li class=\"samtale\">");
    });
    // The row is dereferenced below, so the test must stop here if it was not found.
    ASSERT_NE(row, page.end());
    std::string parts;
    // Builds the expected links 1, 2, 3, an ellipsis and 18, 19, 20, which leaves out the fourteen
    // parts from 4 to 17. The folder's trailing space is kept as %20 in each link.
    for (const int part : {1, 2, 3, 18, 19, 20}) {
        parts += " <a href=\"samtaler/Lang%20%281%29%20/del-" + std::to_string(part) + ".htm\">" +
                 std::to_string(part) + "</a>";
        if (part == 3)
            parts += " &hellip;";
    }
    EXPECT_EQ(*row,
              "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/Lang%20%281%29%20/"
              "del-1.htm\">Lang (1) </a> <span class=\"detaljer\">20000 meldinger, 0 vedlegg, "
              "1970-01-01</span> <span class=\"delene\">20 deler:" +
                  parts + "</span></li>");
}

// Days are the archive's zone's: a block is kept or left out whole, by the day of its first
// entry; a conversation not chosen gets no page.
TEST(Archive, onlyTheChosenConversationsAndDays) {
    // In Oslo time the chosen day runs from 1709247600 up to, but not including, 1709334000
    // seconds. The first text is a minute early. The group starts one second before midnight and
    // ends one second after, so it goes out whole. "natt" is at 00:30 local time but 23:30 the day
    // before in UTC, so it stays only if days follow the archive's zone. "sent" is the day's last
    // second and "etter" the first of the next.
    const char* const rows = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', 'x'), ('2', 'y');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('1', 1709247540000, 0, 'før', NULL, NULL, NULL),
    ('1', 1709247599000, 0, 'f', 'g', 'a.txt', 's'), ('1', 1709247601000, 0, 'f', 'g', 'b.txt', 's'),
    ('1', 1709249400000, 1, 'natt', NULL, NULL, NULL),
    ('1', 1709333999000, 1, 'sent', NULL, NULL, NULL),
    ('1', 1709334000000, 0, 'etter', NULL, NULL, NULL),
    ('2', 1709283600000, 0, 'annen', NULL, NULL, NULL);
)sql";
    ArchiveFolders folders(rows);
    ArchiveSettings settings = fixedSettings();
    settings.conversations = {"1"};
    // Both limits count as part of the choice, so the same date twice means that one whole day.
    settings.since = "2024-03-01";
    settings.until = "2024-03-01";
    folders.run(settings);

    std::vector<std::string> entries;
    // The prefix has no closing quote, so it also matches an attachment's paragraph, whose class
    // goes on after "melding". A file from the group that was wrongly kept would therefore appear
    // in the list.
    for (const std::string& line : folders.lines("samtaler/(1) x/del-1.htm"))
        if (line.starts_with("<p class=\"melding"))
            entries.push_back(line);
    // Numbering starts at m1 with the first entry kept, so entries left out use up no anchors.
    EXPECT_EQ(entries, (std::vector<std::string>{"<p class=\"melding\" id=\"m1\">natt</p>",
                                                 "<p class=\"melding\" id=\"m2\">sent</p>"}));
    // What the choice leaves out is not counted: neither the other conversation nor the two files
    // of the group, not even as missing.
    EXPECT_EQ(folders.counters, (ExportCounters{1, 2, 0, 0}));
    EXPECT_FALSE(fs::exists(folders.archive() / "samtaler" / "(2) y"));
    const std::vector<std::string> about = folders.lines("om-arkivet.htm");
    // A reader of a partial archive can see from the page about it that it is partial, and how it
    // was chosen.
    EXPECT_NE(std::find(about.begin(), about.end(),
                        "<dt>Utvalg</dt><dd>samtalen med 1, fra 2024-03-01 til og med "
                        "2024-03-01</dd>"),
              about.end());
}

// The archive's block rules are the classic pages': a time line wherever a classic page has one,
// the same entries in the same order, the same counts; only the markup differs.
std::vector<std::string> blockTokens(const std::vector<std::string>& lines, bool archive) {
    // A classic time line is a div, with the id fl, fr or none, that ends in a line break tag.
    // Static, so the pattern is compiled once for all calls.
    static const std::regex classicTime(R"(^<div( id="f[lr]")?>.*<br>$)");
    static const std::regex classicText(R"(^<p>(.*)</p>$)", std::regex::extended);
    std::vector<std::string> tokens;
    for (const std::string& line : lines) {
        // Reduces either kind of page to the same tokens and passes over lines that are neither
        // time nor entry. In the archive a text has the class "melding" with the quote right after
        // it, so attachments fall through to the last test, which searches inside the line because
        // their tags vary. Texts keep their content for comparison; attachments give only their
        // kind and place, as their markup has no common form.
        if (archive ? line.starts_with("<p class=\"tid\">") : std::regex_match(line, classicTime))
            tokens.push_back("time");
        else if (archive ? line.starts_with("<p class=\"melding\"") : line.starts_with("<p>"))
            tokens.push_back("text " + line.substr(line.find('>') + 1));
        else if (archive ? line.find("class=\"melding vedlegg\"") != std::string::npos
                         : line.starts_with("<li>"))
            tokens.push_back("attachment");
    }
    return tokens;
}

TEST(Archive, sameMessagesInTheSameBlocksAsTheClassicPages) {
    // Groups of three and two with rows between them, a group whose middle row writes nothing
    // (its block stays open into the next conversation), and Directions 0, 1 and 7.
    const char* const rows = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactOrganization) VALUES
    ('1', 'A', 'x'), ('2', 'B', 'y');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('1', 1000, 0, 'en', NULL, NULL, NULL),
    ('1', 2000, 1, 'f', 'g1', 'a.txt', 's'), ('1', 2001, 1, 'f', 'g1', 'b.txt', 's'),
    ('1', 2500, 7, 'mellom', NULL, NULL, NULL),
    ('1', 3000, 1, 'f', 'g1', 'c.txt', 's'),
    ('1', 4000, 0, 'f', 'g2', 'd.txt', 's'), ('1', 4001, 0, '', 'g2', 'e.txt', 's'),
    ('1', 4002, 0, 'f', 'g2', 'f.txt', 's'), ('2', 5000, 1, 'f', 'g3', 'g.txt', 's'),
    ('2', 6000, 1, 'to', NULL, NULL, NULL);
)sql";
    // Two separate folders with equal rows and files, so neither export can see the other's
    // output. Only a.txt exists, which lets the count of missing files be compared as well.
    ArchiveFolders archive(rows, {{"s/a.txt", "a"}});
    archive.run();
    ArchiveFolders classic(rows, {{"s/a.txt", "a"}});
    // The second fixture supplies just a store and an output folder: the classic export is run on
    // them directly in place of run(), with the fixed clock.
    const ExportSettings settings{test::utf8(classic.store.folder.path()),
                                  test::utf8(classic.output.path()), test::fixedClock()};
    exportConversations(classic.store.connection, settings, classic.counters);

    // Covers the conversations, texts, attachments and missing files in one comparison.
    EXPECT_EQ(archive.counters, classic.counters);
    // Starts at the rule that ends the classic page's heading, so nothing above it can pass for an
    // entry. If the rule is not found the loop does not run and the result is empty. Classic lines
    // end in a carriage return and a newline, hence the step of two.
    const auto classicLines = [&classic](const std::string& page) {
        std::string bytes = readFile(classic.output.path() / "Palvo-eksport" / page);
        std::vector<std::string> lines;
        for (std::size_t at = bytes.find("</p><hr>"); at < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", at);
            lines.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        return lines;
    };
    // Pairs each classic page with the first part of the same conversation. The two spaces in the
    // names belong there: they surround the place of the last name, which these rows lack.
    for (const auto& [page, part] : {std::pair{"A  (1) x.htm", "samtaler/A  (1) x/del-1.htm"},
                                     std::pair{"B  (2) y.htm", "samtaler/B  (2) y/del-1.htm"}}) {
        const std::vector<std::string> tokens = blockTokens(archive.lines(part), true);
        EXPECT_EQ(tokens, blockTokens(classicLines(page), false)) << page;
        // Two empty lists would be equal, so this makes sure that the pages really gave tokens to
        // compare.
        EXPECT_FALSE(tokens.empty());
    }
}

} // namespace
} // namespace palvo
