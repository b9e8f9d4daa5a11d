// An archive updated from a changed store: every entry archived before is kept once, in its
// place, marked where the store lost it; new entries join their box, an earlier part in time
// order, or the last parts; a narrower run removes nothing; the archive's own settings hold.
#include "archive/RecordFiles.h"
#include "export/Sha256.h"
#include "platform/Error.h"
#include "tests/archive/ArchiveFixture.h"
#include "tests/fixtures/CaseName.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::ArchiveFolders;
using test::fixedSettings;

// A day after the first run.
constexpr std::int64_t nextDay = test::madeAt + 86400000;

// Conversation 1 in two parts of two, conversation 2 in one; ids m1 to m4, numbered in the order
// the run meets the entries.
const char* const twoConversations = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES ('1', 'x'), ('2', 'y');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('1', 1000, 0, 'a', NULL, NULL, NULL), ('1', 2000, 1, 'b', NULL, NULL, NULL),
    ('1', 3000, 0, 'c', NULL, NULL, NULL), ('2', 1500, 0, 'd', NULL, NULL, NULL);
)sql";

std::string messageRow(const std::string& values) {
    return "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "AttachmentGroup, FileName, ServerId) VALUES " +
           values + ";";
}

// Each entry of a conversation's record as "<id> <part> <block> <text or file>", then its
// attachment's state, and the day of the last run that found it where the store lost it.
std::vector<std::string> entriesOf(const ArchiveFolders& folders, const std::string& folder) {
    std::vector<std::string> lines;
    for (const RecordEntry& entry : readRecordEntries(test::utf8(
             folders.archive() / "samtaler" / test::pathOf(folder) / "meldinger.jsonl"))) {
        std::string line = entry.id + " " + std::to_string(entry.part) + " " + entry.block + " ";
        if (entry.isAttachment) {
            line += entry.attachment.fileName;
            line += entry.attachment.state == AttachmentState::downloaded
                        ? " downloaded " + entry.attachment.copy.value_or("no copy")
                        : " on server";
        } else {
            line += entry.text;
        }
        if (!entry.inStore)
            line += " kept, last found " + entry.lastSeenInStore.value_or("never").substr(0, 10);
        lines.push_back(std::move(line));
    }
    return lines;
}

// Every file of the archive but the list itself is listed once, with the digest it has.
void expectChecksumsHold(const ArchiveFolders& folders) {
    std::map<std::string, std::string> listed;
    const std::string list = test::readFile(folders.archive() / "sjekksummer.sha256");
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\n', at);
        const std::string path = list.substr(at + 66, end - at - 66);
        EXPECT_TRUE(listed.emplace(path, list.substr(at, 64)).second) << path << " twice";
        at = end + 1;
    }
    for (const std::string& file : folders.files()) {
        if (file == "sjekksummer.sha256")
            continue;
        const auto digest = listed.find(file);
        if (digest == listed.end()) {
            ADD_FAILURE() << file << " is not listed";
            continue;
        }
        EXPECT_EQ(digest->second, sha256OfFile(test::utf8(folders.archive() / test::pathOf(file))))
            << file;
        listed.erase(digest);
    }
    for (const auto& [path, digest] : listed)
        ADD_FAILURE() << path << " is listed but not there";
}

struct UpdateCase {
    const char* name;
    std::string rows = twoConversations;
    std::vector<std::pair<std::string, std::string>> files; // in Downloaded/ at the first run
    // What changes between the runs: the store, its Downloaded folder, the second run's settings.
    std::function<void(ArchiveFolders&, ArchiveSettings&)> change;
    std::map<std::string, std::vector<std::string>> expected; // by folder
};

class ArchiveUpdate : public ::testing::TestWithParam<UpdateCase> {};

TEST_P(ArchiveUpdate, keepsEveryEntryOnceInItsPlace) {
    const UpdateCase& update = GetParam();
    ArchiveFolders folders(update.rows, update.files);
    folders.run(fixedSettings(2));
    ArchiveSettings second = fixedSettings(std::nullopt, nextDay);
    update.change(folders, second);
    folders.run(second);

    for (const auto& [folder, entries] : update.expected)
        EXPECT_EQ(entriesOf(folders, folder), entries) << folder;
    expectChecksumsHold(folders);
    const ArchiveRecord record = readArchiveRecord(test::utf8(folders.archive() / "arkiv.json"));
    ASSERT_EQ(record.runs.size(), 2u);
    EXPECT_EQ(record.runs[1].at, "2026-12-16T10:05:03+01:00");
}

const auto unchanged = [](ArchiveFolders&, ArchiveSettings&) {};
const auto storeChange = [](std::string sql) {
    return [sql](ArchiveFolders& folders, ArchiveSettings&) { folders.changeStore(sql); };
};
const std::vector<std::string> conversationTwo = {"m4 1 m4 d"};

INSTANTIATE_TEST_SUITE_P(
    Cases, ArchiveUpdate,
    ::testing::Values(
        UpdateCase{
            "nothingChanged",
            twoConversations,
            {},
            unchanged,
            {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c"}}, {"(2) y", conversationTwo}}},
        UpdateCase{"addedIntoTheLastPartThenANewOne",
                   twoConversations,
                   {},
                   storeChange(messageRow("('1', 4000, 1, 'e', NULL, NULL, NULL), "
                                          "('1', 5000, 0, 'f', NULL, NULL, NULL)")),
                   {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c", "m5 2 m5 e", "m6 3 m6 f"}},
                    {"(2) y", conversationTwo}}},
        // An earlier part may then hold more than the part size.
        UpdateCase{"insideAnEarlierPartInTimeOrder",
                   twoConversations,
                   {},
                   storeChange(messageRow("('1', 1500, 1, 'x', NULL, NULL, NULL)")),
                   {{"(1) x", {"m1 1 m1 a", "m5 1 m5 x", "m2 1 m2 b", "m3 2 m3 c"}}}},
        UpdateCase{
            "deletedIsKeptMarked",
            twoConversations,
            {},
            storeChange("DELETE FROM MessageEntities WHERE Payload = 'b';"),
            {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b kept, last found 2026-12-15", "m3 2 m3 c"}}}},
        UpdateCase{"conversationRemovedIsKept",
                   twoConversations,
                   {},
                   storeChange("DELETE FROM ConversationEntities WHERE ContactNumber = '2'; "
                               "DELETE FROM MessageEntities WHERE ContactNumber = '2';"),
                   {{"(2) y", {"m4 1 m4 d kept, last found 2026-12-15"}}}},
        UpdateCase{"contactRenamedKeepsItsFolder",
                   twoConversations,
                   {},
                   storeChange("UPDATE ConversationEntities SET ContactOrganization = 'z' WHERE "
                               "ContactNumber = '1';"),
                   {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c"}}}},
        // Equal rows are two entries: a third equal one is new, one of two deleted is kept.
        UpdateCase{"identicalRowsAreCountedNotMerged",
                   std::string(twoConversations) +
                       messageRow("('1', 3000, 0, 'c', NULL, NULL, NULL)"),
                   {},
                   storeChange(messageRow("('1', 1000, 0, 'a', NULL, NULL, NULL)") +
                               "DELETE FROM MessageEntities WHERE rowid = (SELECT max(rowid) "
                               "FROM MessageEntities WHERE Payload = 'c');"),
                   {{"(1) x",
                     {"m1 1 m1 a", "m6 1 m6 a", "m2 1 m2 b", "m3 2 m3 c",
                      "m4 2 m4 c kept, last found 2026-12-15"}}}},
        UpdateCase{"downloadedLaterGetsItsCopy",
                   std::string(twoConversations) +
                       messageRow("('1', 4000, 0, 'f', NULL, 'r.pdf', 's9')"),
                   {},
                   [](ArchiveFolders& folders, ArchiveSettings&) {
                       test::writeFile(folders.downloaded() / "s9" / "r.pdf", "pdf");
                   },
                   {{"(1) x",
                     {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c",
                      "m4 2 m4 r.pdf downloaded vedlegg/s9/r.pdf"}}}},
        UpdateCase{"deletedFromDownloadedKeepsItsCopy",
                   std::string(twoConversations) +
                       messageRow("('1', 4000, 0, 'f', NULL, 'r.pdf', 's9')"),
                   {{"s9/r.pdf", "pdf"}},
                   [](ArchiveFolders& folders, ArchiveSettings&) {
                       fs::remove(folders.downloaded() / "s9" / "r.pdf");
                   },
                   {{"(1) x",
                     {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c",
                      "m4 2 m4 r.pdf downloaded vedlegg/s9/r.pdf"}}}},
        // What a narrower run does not look at stays as it was: neither added nor marked.
        UpdateCase{"narrowerByConversation",
                   twoConversations,
                   {},
                   [](ArchiveFolders& folders, ArchiveSettings& second) {
                       folders.changeStore("DELETE FROM MessageEntities WHERE Payload = 'b';" +
                                           messageRow("('1', 4000, 1, 'e', NULL, NULL, NULL), "
                                                      "('2', 4000, 1, 'g', NULL, NULL, NULL)"));
                       second.conversations = {"2"};
                   },
                   {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c"}},
                    {"(2) y", {"m4 1 m4 d", "m5 1 m5 g"}}}},
        UpdateCase{"narrowerByDays",
                   twoConversations,
                   {},
                   [](ArchiveFolders& folders, ArchiveSettings& second) {
                       folders.changeStore(
                           "DELETE FROM MessageEntities WHERE Payload IN ('a', 'b');" +
                           messageRow("('1', 86400000, 1, 'neste dag', NULL, NULL, NULL)"));
                       second.since = "1970-01-02";
                   },
                   {{"(1) x", {"m1 1 m1 a", "m2 1 m2 b", "m3 2 m3 c", "m5 2 m5 neste dag"}}}}),
    test::caseName);

// A conversation the store no longer has stays in the overview, marked; a renamed one shows its
// new title in its old folder, with the earlier title in its record.
TEST(ArchiveUpdate, overviewAndRecordTellWhatTheStoreLostAndWhatWasRenamed) {
    ArchiveFolders folders(twoConversations);
    folders.run(fixedSettings(2));
    folders.changeStore("DELETE FROM ConversationEntities WHERE ContactNumber = '2'; "
                        "UPDATE ConversationEntities SET ContactOrganization = 'z';");
    folders.run(fixedSettings(std::nullopt, nextDay));

    const ArchiveRecord record = readArchiveRecord(test::utf8(folders.archive() / "arkiv.json"));
    ASSERT_EQ(record.conversations.size(), 2u);
    EXPECT_EQ(record.conversations[0].title, "(1) z");
    EXPECT_EQ(record.conversations[0].earlierTitles, std::vector<std::string>{"(1) x"});
    EXPECT_EQ(record.conversations[0].folder, "(1) x");
    EXPECT_TRUE(record.conversations[0].inStore);
    EXPECT_FALSE(record.conversations[1].inStore);
    EXPECT_EQ(record.runs[1].keptNotInStore, 1);
    std::vector<std::string> rows;
    for (const std::string& line : folders.lines("index.htm"))
        if (line.starts_with("<li class=\"samtale\">"))
            rows.push_back(line);
    EXPECT_EQ(rows, (std::vector<std::string>{
                        "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/%281%29%20x/"
                        "del-1.htm\">(1) z</a> <span class=\"detaljer\">3 meldinger, 0 vedlegg, "
                        "1970-01-01</span> <span class=\"delene\">2 deler: <a href=\"samtaler/"
                        "%281%29%20x/del-1.htm\">1</a> <a href=\"samtaler/%281%29%20x/del-2.htm\">"
                        "2</a></span></li>",
                        "<li class=\"samtale\"><a class=\"tittel\" href=\"samtaler/%282%29%20y/"
                        "del-1.htm\">(2) y</a> <span class=\"detaljer\">1 melding, 0 vedlegg, "
                        "1970-01-01, ikke lenger i meldingslageret</span></li>"}));
    const std::vector<std::string> part = folders.lines("samtaler/(2) y/del-1.htm");
    EXPECT_NE(std::find(part.begin(), part.end(),
                        "<p class=\"melding\" id=\"m4\">d <span class=\"borte\">(Ikke lenger i "
                        "meldingslageret, sist funnet 2026-12-15)</span></p>"),
              part.end());
}

// A conversation whose store rows equal what is archived keeps its files' bytes and times; in a
// changed one only the parts with changes and the last part are written.
TEST(ArchiveUpdate, writesOnlyWhatChanged) {
    ArchiveFolders folders(std::string(twoConversations) +
                           messageRow("('1', 4000, 1, 'd', NULL, NULL, NULL), "
                                      "('1', 5000, 0, 'e', NULL, NULL, NULL)"));
    folders.run(fixedSettings(2));
    std::map<std::string, fs::file_time_type> before;
    for (const std::string& file : folders.files())
        before[file] = fs::last_write_time(folders.archive() / test::pathOf(file));
    // Set back, so that a file written again has another time even within the clock's tick.
    for (auto& [file, time] : before) {
        time -= std::chrono::hours(1);
        fs::last_write_time(folders.archive() / test::pathOf(file), time);
    }
    folders.changeStore(messageRow("('1', 1500, 1, 'x', NULL, NULL, NULL)"));
    folders.run(fixedSettings(std::nullopt, nextDay));

    std::set<std::string> written;
    for (const std::string& file : folders.files())
        if (!before.contains(file) ||
            fs::last_write_time(folders.archive() / test::pathOf(file)) != before[file])
            written.insert(file);
    EXPECT_EQ(written,
              (std::set<std::string>{
                  "arkiv.json", "index.htm", "om-arkivet.htm", "sjekksummer.sha256", "sok.htm",
                  "sok/stykke-1.js", "samtaler/(1) x/del-1.htm", "samtaler/(1) x/del-3.htm",
                  "samtaler/(1) x/deler.htm", "samtaler/(1) x/meldinger.jsonl"}));
    expectChecksumsHold(folders);
}

// A file that could not be copied (a pipe in its place) is copied by the next run that can,
// though the store is unchanged.
#ifndef _WIN32
TEST(ArchiveUpdate, copyThatFailedIsMadeByTheNextRun) {
    ArchiveFolders folders(std::string(twoConversations) +
                           messageRow("('2', 4000, 0, 'f', NULL, 'a.txt', 's1')"));
    fs::create_directories(folders.downloaded() / "s1");
    ASSERT_EQ(::mkfifo(test::utf8(folders.downloaded() / "s1" / "a.txt").c_str(), 0644), 0);
    folders.run(fixedSettings(2));
    EXPECT_EQ(entriesOf(folders, "(2) y"),
              (std::vector<std::string>{"m4 1 m4 d", "m5 1 m5 a.txt on server"}));
    fs::remove(folders.downloaded() / "s1" / "a.txt");
    test::writeFile(folders.downloaded() / "s1" / "a.txt", "text");
    folders.run(fixedSettings(std::nullopt, nextDay));

    EXPECT_EQ(entriesOf(folders, "(2) y"),
              (std::vector<std::string>{"m4 1 m4 d", "m5 1 m5 a.txt downloaded vedlegg/s1/a.txt"}));
    EXPECT_EQ(test::readFile(folders.archive() / "vedlegg" / "s1" / "a.txt"), "text");
    expectChecksumsHold(folders);
}
#endif

// A number and a title that are no well-formed UTF-8 name the same conversation at the next run:
// its folder, named in UTF-8 as its pages show the title, is found again and nothing is renamed
// or archived twice.
TEST(ArchiveUpdate, conversationWhoseNumberAndTitleAreNoUtf8IsFoundAgain) {
    ArchiveFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES "
        "(CAST(x'37e9' AS TEXT), CAST(x'4bf8' AS TEXT));" +
        messageRow("(CAST(x'37e9' AS TEXT), 1000, 0, 'a', NULL, NULL, NULL)"));
    folders.run(fixedSettings(2));
    folders.run(fixedSettings(std::nullopt, nextDay));

    const ArchiveRecord record = readArchiveRecord(test::utf8(folders.archive() / "arkiv.json"));
    ASSERT_EQ(record.conversations.size(), 1u);
    const RecordConversation& conversation = record.conversations[0];
    EXPECT_EQ(conversation.contactNumber, "7\xE9");
    EXPECT_EQ(conversation.title, "(7\xE9) K\xF8");
    EXPECT_EQ(conversation.earlierTitles, std::vector<std::string>{});
    EXPECT_EQ(conversation.folder, "(7\xEF\xBF\xBD) K\xEF\xBF\xBD");
    EXPECT_EQ(entriesOf(folders, conversation.folder), std::vector<std::string>{"m1 1 m1 a"});
    EXPECT_EQ(record.runs[1].added, 0);
    expectChecksumsHold(folders);
}

// Names are bytes on Linux: an attachment's copy whose name is no well-formed UTF-8 is listed
// by its own name after an update too, as the record keeps its path exactly.
#ifndef _WIN32
TEST(ArchiveUpdate, copyWhoseNameIsNoUtf8StaysListedByItsName) {
    ArchiveFolders folders(std::string(twoConversations) +
                           messageRow("('1', 4000, 0, 'f', NULL, CAST(x'46e92e706466' AS TEXT), "
                                      "'s9')"));
    test::writeFile(folders.downloaded() / "s9" / "F\xE9.pdf", "pdf");
    folders.run(fixedSettings(2));
    folders.run(fixedSettings(std::nullopt, nextDay));

    EXPECT_EQ(test::readFile(folders.archive() / "vedlegg" / "s9" / "F\xE9.pdf"), "pdf");
    expectChecksumsHold(folders);
}
#endif

// The archive keeps the part size and zone it was made with; a run that names others changes
// nothing.
TEST(ArchiveUpdate, otherPartSizeOrUtcIsRefusedBeforeAnythingChanges) {
    ArchiveFolders folders(twoConversations);
    folders.run(fixedSettings(2));
    const std::string list = test::readFile(folders.archive() / "sjekksummer.sha256");
    const std::string folder = test::utf8(folders.archive());

    try {
        folders.run(fixedSettings(3, nextDay));
        ADD_FAILURE() << "another part size was taken";
    } catch (const ArchiveSettingError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the archive \"" + folder +
                      "\" has parts of 2 messages; leave out --part-size or give --part-size 2");
    }
    ArchiveSettings utc = fixedSettings(std::nullopt, nextDay);
    utc.clock.utc = true;
    try {
        folders.run(utc);
        ADD_FAILURE() << "UTC was taken";
    } catch (const ArchiveSettingError& error) {
        EXPECT_EQ(std::string(error.what()),
                  "the archive \"" + folder +
                      "\" has its times in Europe/Oslo, not in UTC; leave out --utc");
    }
    EXPECT_EQ(test::readFile(folders.archive() / "sjekksummer.sha256"), list);
    EXPECT_FALSE(fs::exists(folders.archive() / "OPPDATERING-IKKE-FULLFORT.txt"));
}

// Where the last checksum list is gone, an update with nothing to change lists every file and
// copy again, once, from the record.
TEST(ArchiveUpdate, archiveWithoutItsChecksumListIsListedWholeAgain) {
    ArchiveFolders folders(std::string(twoConversations) +
                               messageRow("('2', 4000, 0, 'f', NULL, 'a.txt', 's1')"),
                           {{"s1/a.txt", "text"}});
    folders.run(fixedSettings(2));
    // The lines of what the update leaves as it was: all but the pages that tell of the run.
    const auto unchangedLines = [&folders] {
        std::vector<std::string> lines;
        for (const std::string& line : folders.lines("sjekksummer.sha256", "\n"))
            if (line.find("  samtaler/") == 64 || line.find("  vedlegg/") == 64 ||
                line.find("  sok/") == 64)
                lines.push_back(line);
        return lines;
    };
    const std::vector<std::string> before = unchangedLines();
    fs::remove(folders.archive() / "sjekksummer.sha256");
    folders.run(fixedSettings(std::nullopt, nextDay));

    expectChecksumsHold(folders);
    EXPECT_EQ(unchangedLines(), before);
}

// The search data of an update, made of the last run's for the conversations it leaves as they
// were, is the search data made of the whole record: in pieces cut inside and between
// conversations, with attachments and entries the store lost.
TEST(ArchiveUpdate, searchDataOfAnUpdateIsThatOfTheWholeRecord) {
    const std::string long1(3 << 20, 'a');
    const std::string long2(2 << 20, 'b');
    ArchiveFolders folders(
        "INSERT INTO ConversationEntities (ContactNumber, ContactOrganization) VALUES "
        "('1', 'x'), ('2', 'y'), ('3', 'z');" +
        messageRow("('1', 1000, 0, '" + long1 +
                   "', NULL, NULL, NULL), "
                   "('1', 2000, 1, 'to\x1Fog', NULL, NULL, NULL), "
                   "('2', 1500, 0, '" +
                   long2 +
                   "', NULL, NULL, NULL), "
                   "('2', 1600, 0, 'f', 'g', 'plan.pdf', 's1'), "
                   "('3', 1700, 1, 'borte', NULL, NULL, NULL), "
                   "('3', 1800, 1, 'her', NULL, NULL, NULL)"));
    folders.run(fixedSettings(2));
    folders.changeStore("DELETE FROM MessageEntities WHERE Payload = 'borte';" +
                        messageRow("('2', 9000, 1, 'ny', NULL, NULL, NULL)"));
    // The unchanged conversation's record is not read: its search data is the last run's.
    const fs::path unread = folders.archive() / "samtaler" / "(1) x" / "meldinger.jsonl";
    const std::string record = test::readFile(unread);
    test::writeFile(unread, "not read");
    folders.run(fixedSettings(std::nullopt, nextDay));
    test::writeFile(unread, record);
    std::map<std::string, std::string> updated;
    for (const std::string& file : folders.files())
        if (file.starts_with("sok/"))
            updated[file] = test::readFile(folders.archive() / test::pathOf(file));
    ASSERT_TRUE(updated.contains("sok/stykke-2.js"));
    expectChecksumsHold(folders);

    // Without the last run's register, the next run reads every conversation's record.
    fs::remove(folders.archive() / "sok" / "samtaler.js");
    folders.run(fixedSettings(std::nullopt, nextDay + 86400000));
    std::map<std::string, std::string> whole;
    for (const std::string& file : folders.files())
        if (file.starts_with("sok/"))
            whole[file] = test::readFile(folders.archive() / test::pathOf(file));
    EXPECT_TRUE(updated == whole);
}

// A record that does not read ends the run before anything is changed.
TEST(ArchiveUpdate, damagedRecordEndsTheRunNamingIt) {
    ArchiveFolders folders(twoConversations);
    folders.run(fixedSettings(2));
    test::writeFile(folders.archive() / "samtaler" / "(1) x" / "meldinger.jsonl", "{\"id\":\n");
    // The record of a conversation is read where the run has something to add to it.
    folders.changeStore(messageRow("('1', 4000, 0, 'n', NULL, NULL, NULL)"));
    const std::string page = test::readFile(folders.archive() / "samtaler" / "(1) x" / "del-1.htm");

    try {
        folders.run(fixedSettings(std::nullopt, nextDay));
        ADD_FAILURE() << "the run went on";
    } catch (const Error& error) {
        EXPECT_EQ(std::string(error.what()).substr(0, 54),
                  "the archive's record \"" +
                      test::utf8(folders.archive() / "samtaler" / "(1) x" / "meldinger.jsonl")
                          .substr(0, 32));
    }
    EXPECT_EQ(test::readFile(folders.archive() / "samtaler" / "(1) x" / "del-1.htm"), page);
}

} // namespace
} // namespace palvo
