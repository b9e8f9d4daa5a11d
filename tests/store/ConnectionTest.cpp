// The read-only connection to the client's store: how opening fails, what it leaves behind,
// that the client can go on writing, and what becomes of selections when the connection closes.
#include "store/Connection.h"

#include "platform/FileSystem.h"
#include "store/MessageRows.h"
#include "store/MessageStore.h"
#include "tests/fixtures/CaseName.h"
#include "tests/store/StoreTestSupport.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <sys/stat.h>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;

using palvo::Connection;
using palvo::ConversationSelection;
using palvo::DatabaseError;
using palvo::GroupSelection;
using palvo::MessagePlan;
using palvo::MessageRows;
using palvo::MessageSelection;
using palvo::Selection;
using palvo::test::databaseErrorOf;
using palvo::test::fixtureErrorOf;
using palvo::test::FixtureStore;
using palvo::test::folderSnapshot;
using palvo::test::readFile;
using palvo::test::remainingTexts;
using palvo::test::sorted;
using palvo::test::storeName;
using palvo::test::TempFolder;
using palvo::test::writeFile;

using Texts = std::vector<std::string>;
using namespace std::chrono_literals;

// Given to open where a test expects the wait for a lock to run out, so that such a failure costs
// about 50 ms and not the default wait.
constexpr auto shortLockWait = 50ms;

// The committed rows that most tests expect to read back. Rows that a test adds later carry other
// numbers, such as 4733, so a result shows at once whether it was read before or after that write.
const char* const twoConversations =
    "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) "
    "VALUES ('4711', 'Kari'), ('4722', 'Ola')";

// The fixture lives only until the return, so the caller opens a store that no fixture object
// still holds. Missing parent folders are made on the way.
void makeStore(const fs::path& file) {
    fs::create_directories(file.parent_path());
    FixtureStore client(file);
    client.run(twoConversations);
}

// Opens a new selection on each call, so the result is what the store shows at that moment.
// Sorting makes the comparison independent of the order in which the rows come.
Texts conversationNumbers(Connection& connection) {
    ConversationSelection conversations(connection);
    return sorted(remainingTexts(conversations, "ContactNumber"));
}

// --- Failed opens ---------------------------------------------------------------------------

struct OpenFailureCase {
    const char* name;
    const char* file; // below the store folder
    // Puts the cause of the failure in place at the full path. It does nothing where the missing
    // file or folder is itself the cause.
    std::function<void(const fs::path& file)> prepare;
    // The whole message, compared for equality and not searched for as a part.
    const char* expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name; without it a
// failure would show the raw bytes of the struct.
void PrintTo(const OpenFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class OpenFailure : public testing::TestWithParam<OpenFailureCase> {};

// The open fails with the engine's words, leaves the connection closed and the folder as it
// was (no file created); once the cause is gone, the same connection opens the store.
TEST_P(OpenFailure, failsWithEngineMessage_leavesFolderUnchanged_opensOnceCauseIsGone) {
    const OpenFailureCase& c = GetParam();
    TempFolder folder;
    const fs::path file = folder.path() / c.file;
    c.prepare(file);
    // Taken after prepare, so that the planted file, folder or FIFO counts as the expected state,
    // and before the open, so that whatever the open creates shows up as a difference.
    const std::string before = folderSnapshot(folder.path());
    Connection connection;

    EXPECT_EQ(databaseErrorOf([&] { connection.open(palvo::test::utf8(file)); }), c.expected);
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(folderSnapshot(folder.path()), before);

    // One call undoes every case: it removes a file, an empty folder or a FIFO, and does nothing
    // if the path does not exist. makeStore then also creates the parent that the missingFolder
    // case lacks.
    fs::remove(file);
    makeStore(file);
    connection.open(palvo::test::utf8(file));
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722"}));
}

std::vector<OpenFailureCase> openFailureCases() {
    return {
        OpenFailureCase{"missingFile", storeName, [](const fs::path&) {},
                        "unable to open database file"},
        OpenFailureCase{"missingFolder", "gone/PalvoKVX.db", [](const fs::path&) {},
                        "unable to open database file"},
        OpenFailureCase{"textFile", storeName,
                        [](const fs::path& file) {
                            // Nine lines of 51 bytes and one of 52 make 511 bytes. That is more
                            // than the 100-byte header of an SQLite file, so a full header can be
                            // read and is wrong; the five bytes of the fewBytes case are shorter
                            // than a header.
                            std::string text;
                            for (int line = 1; line <= 10; ++line)
                                text += "Line " + std::to_string(line) +
                                        " of a text file that is not a message store.\n";
                            writeFile(file, text);
                        },
                        "file is not a database"},
        OpenFailureCase{"fewBytes", storeName,
                        [](const fs::path& file) { writeFile(file, "hello"); },
                        "file is not a database"},
        OpenFailureCase{"folder", storeName,
                        [](const fs::path& file) { fs::create_directory(file); },
                        "unable to open database file"},
#ifndef _WIN32
        // Opening a FIFO would wait for a writer forever.
        OpenFailureCase{"fifo", storeName,
                        [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                        "unable to open database file"},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Causes, OpenFailure, testing::ValuesIn(openFailureCases()),
                         palvo::test::caseName);

// A failed open is not undone: the store that was open before is closed, and selections on it are
// dead. A caller cannot fall back on the old store without opening it again.
TEST(Open, failedOpenClosesTheStoreOpenBefore) {
    TempFolder folder;
    makeStore(folder / storeName);
    Connection connection;
    connection.open(folder / storeName);
    // Opened on the first store and kept across the failed open, to show that it ends together
    // with the connection.
    ConversationSelection conversations(connection);

    EXPECT_EQ(databaseErrorOf([&] { connection.open(folder / "missing.db"); }),
              "unable to open database file");
    EXPECT_FALSE(connection.isOpen());
    EXPECT_EQ(databaseErrorOf([&] { conversations.next(); }),
              "Cannot perform this operation on a closed dataset");
}

// Deeper than Windows' MAX_PATH of 260 characters, within the Linux limits.
TEST(Open, storeDeeperThanMaxPathOpens) {
    TempFolder folder;
    // Six names of 60 letters, each with its separator, add 6 * 61 = 366 characters to the
    // temporary folder's path, which passes 260 on any system. Each single name stays below the
    // usual limit of 255.
    fs::path deep = folder.path();
    for (int level = 0; level < 6; ++level)
        deep /= std::string(60, static_cast<char>('a' + level));
    palvo::platform::createFolders(palvo::test::utf8(deep));
    // The fixture is a temporary that is gone at the end of this statement, before the connection
    // opens the file.
    FixtureStore(deep / storeName).run(twoConversations);
    Connection connection;
    connection.open(palvo::test::utf8(deep / storeName));
    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722"}));
}

// There is no close between the opens: open on a connection that is already open replaces its
// store. Only the second store holds 4799, so rows left over from the first would be noticed. The
// third open names the same file again.
TEST(Open, eachOpenReadsTheFileItIsGiven) {
    TempFolder folder;
    makeStore(folder.path() / "first" / storeName);
    {
        fs::create_directory(folder.path() / "second");
        FixtureStore second(folder.path() / "second" / storeName);
        second.run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('4799')");
    }
    Connection connection;

    connection.open(palvo::test::utf8(folder.path() / "first" / storeName));
    const Texts first = conversationNumbers(connection);
    connection.open(palvo::test::utf8(folder.path() / "second" / storeName));
    const Texts second = conversationNumbers(connection);
    connection.open(palvo::test::utf8(folder.path() / "second" / storeName));
    const Texts secondAgain = conversationNumbers(connection);

    EXPECT_EQ(first, (Texts{"4711", "4722"}));
    EXPECT_EQ(second, (Texts{"4799"}));
    EXPECT_EQ(secondAgain, (Texts{"4799"}));
}

// A relative path that begins with "file:" is a file name, not an address with options: it
// opens the store it names and creates nothing beside it.
TEST(Open, relativePathBeginningWithFileColonOpensThatFile) {
    TempFolder folder;
    // Read as an address, "file:a#b/PalvoKVX.db" would end at the "#" and name a file "a" in the
    // current folder. Read as a path, it names the store made here.
    makeStore(folder.path() / "file:a#b" / storeName);
    const std::string before = folderSnapshot(folder.path());
    const fs::path previous = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the expectations
    // are checked. databaseErrorOf turns a failed open into text, so the line that restores the
    // folder is reached in that case too.
    fs::current_path(folder.path());
    Connection connection;

    const std::string error = databaseErrorOf([&] { connection.open("file:a#b/PalvoKVX.db"); });
    // Selecting on a closed connection throws, which would skip the restoring of the current
    // folder; after a failed open the list is therefore left empty.
    const Texts numbers = connection.isOpen() ? conversationNumbers(connection) : Texts{};
    connection.close();
    fs::current_path(previous);

    EXPECT_EQ(error, "<no error>");
    EXPECT_EQ(numbers, (Texts{"4711", "4722"}));
    EXPECT_EQ(folderSnapshot(folder.path()), before);
}

// --- Locks of the client --------------------------------------------------------------------

enum class Hold {
    ExclusiveTransactionAfterWrite, // BEGIN EXCLUSIVE in rollback-journal mode
    CommitWaitingForReader,         // a commit that waits for a reader holds the pending lock
};

void PrintTo(Hold hold, std::ostream* out) {
    *out << (hold == Hold::ExclusiveTransactionAfterWrite ? "exclusiveTransactionAfterWrite"
                                                          : "commitWaitingForReader");
}

class ReadersKeptOut : public testing::TestWithParam<Hold> {};

// The wait for the lock is cut short here: what it does is LockWaitTest's.
TEST_P(ReadersKeptOut, openFailsWithDatabaseIsLockedAfterTheWait_opensOnceReleased) {
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('4711')");
    // Declared before the selection that reads through it, so that it is destroyed after that
    // selection.
    Connection otherReader;
    std::optional<ConversationSelection> otherReading;
    if (GetParam() == Hold::ExclusiveTransactionAfterWrite) {
        // The transaction stays open after this call. In rollback-journal mode its exclusive lock
        // refuses every reader until the COMMIT further down.
        client.run("BEGIN EXCLUSIVE; INSERT INTO ConversationEntities (ContactNumber) "
                   "VALUES ('4722')");
    } else {
        otherReader.open(folder / storeName);
        // The new selection stands on the row 4711 and so holds a shared lock, which is what the
        // client's commit runs into.
        otherReading.emplace(otherReader);
        client.run("BEGIN; INSERT INTO ConversationEntities (ContactNumber) VALUES ('4722')");
        // The refused COMMIT leaves the transaction open and keeps the pending lock. That lock
        // lets present readers finish but admits no new one, so the open below fails although
        // nothing has been written to the store file yet.
        ASSERT_EQ(fixtureErrorOf(client, "COMMIT"), "database is locked");
    }
    Connection connection;

    // Opening itself touches the store and so meets the lock; the failure does not wait for the
    // first selection.
    EXPECT_EQ(databaseErrorOf([&] { connection.open(folder / storeName, shortLockWait); }),
              "database is locked");
    EXPECT_FALSE(connection.isOpen());

    // Must come before the COMMIT, which would be refused again while this reader holds its shared
    // lock. In the exclusive case the optional is empty and reset does nothing.
    otherReading.reset();
    client.run("COMMIT");
    connection.open(folder / storeName);
    // 4722 is there only because the client's transaction was completed, so the refused open did
    // it no harm.
    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722"}));
}

INSTANTIATE_TEST_SUITE_P(Locks, ReadersKeptOut,
                         testing::Values(Hold::ExclusiveTransactionAfterWrite,
                                         Hold::CommitWaitingForReader),
                         [](const testing::TestParamInfo<Hold>& test) {
                             return test.param == Hold::ExclusiveTransactionAfterWrite
                                        ? "exclusiveTransactionAfterWrite"
                                        : "commitWaitingForReader";
                         });

// A client in the middle of a write transaction that does not keep readers out: the store
// opens and shows what was committed.
class WriterThatLetsReadersIn
    : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

// With a rollback journal, BEGIN IMMEDIATE takes only the reserved lock, which readers may share.
// In WAL mode even BEGIN EXCLUSIVE leaves readers alone, as they read the last committed state.
TEST_P(WriterThatLetsReadersIn, opensAndReadsTheCommittedRows) {
    const auto [journalMode, begin] = GetParam();
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run("PRAGMA journal_mode=" + journalMode);
    client.run(twoConversations);
    // 4733 is inserted but not committed, and the transaction is still open during the read. Its
    // absence from the result shows that uncommitted rows stay hidden.
    client.run(begin + "; INSERT INTO ConversationEntities (ContactNumber) VALUES ('4733')");
    Connection connection;

    connection.open(folder / storeName);

    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722"}));
}

INSTANTIATE_TEST_SUITE_P(
    Locks, WriterThatLetsReadersIn,
    testing::Values(std::make_tuple<std::string, std::string>("DELETE", "BEGIN IMMEDIATE"),
                    std::make_tuple<std::string, std::string>("WAL", "BEGIN EXCLUSIVE")),
    [](const testing::TestParamInfo<WriterThatLetsReadersIn::ParamType>& test) {
        // Each journal mode occurs once, so it is enough for a unique name. The begin statement
        // could not be part of it: its space is not allowed in a test name.
        return std::get<0>(test.param) + "Journal";
    });

TEST(Lock, selectionMeetingAReadersLockFailsAfterTheWait_connectionStaysUsable) {
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run(twoConversations);
    Connection connection;
    // The wait is given here because the selections below take none of their own.
    connection.open(folder / storeName, shortLockWait);
    client.run("BEGIN EXCLUSIVE; INSERT INTO ConversationEntities (ContactNumber) "
               "VALUES ('4733')");

    // Both kinds of selection run their query when constructed, so the lock is reported by the
    // constructor and there is no object to clean up.
    EXPECT_EQ(databaseErrorOf([&] { ConversationSelection conversations(connection); }),
              "database is locked");
    EXPECT_EQ(databaseErrorOf([&] { MessageSelection messages(connection, "4711"); }),
              "database is locked");

    client.run("COMMIT");
    EXPECT_TRUE(connection.isOpen());
    // Read through the same connection without opening it again: the two refused selections have
    // left it usable, and the row committed meanwhile is visible.
    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722", "4733"}));
}

// --- The client writes while we are open ----------------------------------------------------

enum class Moment { ConnectionIdle, SelectionAtItsEnd, SelectionClosedBeforeItsEnd };

void PrintTo(Moment moment, std::ostream* out) {
    *out << (moment == Moment::ConnectionIdle      ? "connectionIdle"
             : moment == Moment::SelectionAtItsEnd ? "selectionAtItsEnd"
                                                   : "selectionClosedBeforeItsEnd");
}

class ClientWrites : public testing::TestWithParam<std::tuple<std::string, Moment>> {};

TEST_P(ClientWrites, clientCommitsWhileWeHoldNoSelectionOnARow_andWeSeeItNext) {
    const auto [journalMode, moment] = GetParam();
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run("PRAGMA journal_mode=" + journalMode);
    client.run(twoConversations);
    // Two messages in one group, so that the group selection below has more than one row to count.
    client.run("INSERT INTO MessageEntities (ContactNumber, AttachmentGroup) VALUES "
               "('4711', 'g1'), ('4711', 'g1')");
    Connection connection;
    connection.open(folder / storeName);
    // Held outside the branches, so that the selection object still exists while the client
    // writes. What counts is that it stands on no row, not that it is gone.
    std::optional<ConversationSelection> conversations;
    if (moment == Moment::SelectionAtItsEnd) {
        conversations.emplace(connection);
        while (!conversations->eof())
            conversations->next();
    } else if (moment == Moment::SelectionClosedBeforeItsEnd) {
        GroupSelection group(connection, "g1", "4711");
        // The group is counted without being walked, then destroyed at the end of this branch.
        // Together with the selection closed on its first row, it covers two ways of leaving rows
        // unread.
        ASSERT_EQ(group.rowCount(), 2);
        conversations.emplace(connection);
        conversations->close();
    }

    // In DELETE mode a read lock left behind would make this "database is locked". In WAL mode
    // readers do not hold up a writer, so there the weight lies on the next check: a read still
    // tied to the old state would miss 4733.
    EXPECT_EQ(fixtureErrorOf(client, "INSERT INTO ConversationEntities (ContactNumber) "
                                     "VALUES ('4733')"),
              "<no error>");
    EXPECT_EQ(conversationNumbers(connection), (Texts{"4711", "4722", "4733"}));
}

INSTANTIATE_TEST_SUITE_P(Moments, ClientWrites,
                         testing::Combine(testing::Values<std::string>("DELETE", "WAL"),
                                          testing::Values(Moment::ConnectionIdle,
                                                          Moment::SelectionAtItsEnd,
                                                          Moment::SelectionClosedBeforeItsEnd)),
                         [](const testing::TestParamInfo<ClientWrites::ParamType>& test) {
                             // Two journal modes times three moments give six cases, with names
                             // such as "DELETEJournal_selectionAtItsEnd". The moment must be part
                             // of the name, since each mode occurs three times.
                             const Moment moment = std::get<1>(test.param);
                             return std::get<0>(test.param) + "Journal_" +
                                    (moment == Moment::ConnectionIdle ? "connectionIdle"
                                     : moment == Moment::SelectionAtItsEnd
                                         ? "selectionAtItsEnd"
                                         : "selectionClosedBeforeItsEnd");
                         });

// The read lock is the engine's, held only while a selection stands on a row: in rollback-journal
// mode the client's commit waits for it, and goes through once the selection reaches its end.
TEST(ClientWritesWhileReading, rollbackJournalWriterIsKeptOutOnlyUntilSelectionReachesItsEnd) {
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run(twoConversations);
    Connection connection;
    connection.open(folder / storeName);
    // Stands on its first row from construction on, and so already holds the read lock when the
    // client writes.
    ConversationSelection conversations(connection);
    const char* const write = "INSERT INTO ConversationEntities (ContactNumber) VALUES ('4733')";

    // The insert is a transaction of its own, so the refused one leaves nothing behind and the
    // same statement can be run again below.
    EXPECT_EQ(fixtureErrorOf(client, write), "database is locked");
    while (!conversations.eof())
        conversations.next();
    EXPECT_EQ(fixtureErrorOf(client, write), "<no error>");
}

#ifndef _WIN32
// Another program cuts the store short while a selection reads it through the mapping: the
// read that meets the cut fails with the reason, not with a fault that ends the process, and
// the next store opened is read as it is.
TEST(StoreCutShort, theSelectionReadingItFailsWithTheReason_theNextStoreReadsAsItIs) {
    TempFolder folder;
    // 20000 payloads of 200 characters make at least 4,000,000 bytes, so nearly all rows lie
    // beyond the 8192 bytes that are left after the cut.
    FixtureStore(folder / storeName)
        .run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) "
             "SELECT '4711', 1700000000000 + i, 0, printf('%.200c', 'x') FROM n");
    Connection connection;
    connection.open(folder / storeName);
    Selection messages(connection, "SELECT Payload FROM MessageEntities");
    // One step before the cut, so that the reading is under way when the file shrinks.
    messages.next();
    fs::resize_file(folder / storeName, 8192);

    // Which row meets the cut depends on the pages already read, so the whole walk is inside the
    // call and the error may come from any step of it.
    EXPECT_EQ(databaseErrorOf([&] {
                  for (; !messages.eof(); messages.next())
                      messages.asText("Payload");
              }),
              "the store file shrank while it was read");
    connection.close();

    TempFolder other;
    FixtureStore(other / storeName).run(twoConversations);
    connection.open(other / storeName);
    // A plain mistake in the query must bring the engine's own message. If the reason from the
    // shrunken store were carried over to the next one, it would show here.
    EXPECT_EQ(databaseErrorOf([&] { Selection(connection, "SELECT * FROM NoSuchTable"); }),
              "no such table: NoSuchTable");
}
#endif

// --- The store and its folder stay as they were ---------------------------------------------

// Everything the export does with a store: its pages read through a mapping of the file, the
// linear plan built and asked, every selection opened, walked, read and closed, the connection
// closed and opened again. Returns the number of message rows read by the selections.
int useStore(const fs::path& file) {
    Connection connection;
    connection.open(palvo::test::utf8(file));
    // A size of 0 would mean ordinary reads, and the tests that call this would then say nothing
    // about the mapping. EXPECT is used because ASSERT cannot return from a function with a
    // result.
    EXPECT_GT(Selection(connection, "PRAGMA mmap_size").asInteger("mmap_size"), 0);
    {
        // The block ends the plan and its selections before the other selections are opened and
        // long before the connection closes.
        const std::unique_ptr<MessageRows> plan = messageRowsOf(connection, MessagePlan::linear);
        for (const char* contact : {"4711", "4722"}) {
            const std::unique_ptr<Selection> messages = plan->messagesOf(contact);
            // The plan may give a null pointer instead of a selection, so the pointer is tested
            // before each step.
            for (; messages && !messages->eof(); messages->next())
                plan->groupSize(messages->asText("AttachmentGroup"), contact);
        }
    }
    int messageRows = 0;
    ConversationSelection conversations(connection);
    for (; !conversations.eof(); conversations.next()) {
        for (const char* column :
             {"ContactNumber", "ContactFirstName", "ContactLastName", "ContactOrganization"})
            conversations.asText(column);
        // Nested on purpose: the conversations, the messages of one of them and the group of one
        // message are open on the same connection at once.
        MessageSelection messages(connection, conversations.asText("ContactNumber"));
        // The count goes up in the loop's step, after the row's columns and its group have been
        // read.
        for (; !messages.eof(); messages.next(), ++messageRows) {
            for (const char* column : {"ContactNumber", "TimeStampUnixTime", "AttachmentGroup",
                                       "Payload", "FileName", "Filename", "ServerId"})
                messages.asText(column);
            messages.asInteger("Direction");
            // Opened for every message, also for those in someMessages whose group is NULL or
            // empty.
            GroupSelection group(connection, messages.asText("AttachmentGroup"),
                                 conversations.asText("ContactNumber"));
            group.rowCount();
        }
    }
    conversations.close();
    connection.close();
    // A second round of open and close, so that traces left by reopening are seen by the callers'
    // comparison too.
    connection.open(palvo::test::utf8(file));
    connection.close();
    return messageRows;
}

// Four messages for 4711 and one for 4722 give the 5 that the callers of useStore expect. The rows
// mix NULL with empty strings, and two of them share group, time and server id.
const char* const someMessages =
    "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
    "AttachmentGroup, FileName, ServerId) VALUES "
    "('4711', 1700000000000, 0, 'Hei', NULL, NULL, NULL), "
    "('4711', 1700000001000, 1, 'Hei selv', '', '', ''), "
    "('4711', 1700000002000, 1, NULL, 'g1', 'a.jpg', 's1'), "
    "('4711', 1700000002000, 1, NULL, 'g1', 'b.jpg', 's1'), "
    "('4722', 1700000003000, 0, 'Ha det', NULL, NULL, NULL)";

class RollbackJournalStore : public testing::TestWithParam<std::string> {};

TEST_P(RollbackJournalStore, usingTheStoreLeavesItsFolderByteForByteUnchanged) {
    TempFolder folder;
    {
        FixtureStore client(folder / storeName);
        // After a commit DELETE removes the journal file, TRUNCATE leaves it empty and PERSIST
        // leaves it with its header overwritten. The folder to be kept unchanged may therefore
        // hold a journal beside the store.
        client.run("PRAGMA journal_mode=" + GetParam());
        client.run(twoConversations);
        client.run(someMessages);
    }
    const std::string before = folderSnapshot(folder.path());

    // The count proves that the rows were really read; an unchanged folder would mean little if
    // nothing had been.
    EXPECT_EQ(useStore(folder / storeName), 5);
    EXPECT_EQ(folderSnapshot(folder.path()), before);
}

INSTANTIATE_TEST_SUITE_P(JournalModes, RollbackJournalStore,
                         testing::Values<std::string>("DELETE", "TRUNCATE", "PERSIST"),
                         [](const testing::TestParamInfo<std::string>& test) {
                             return test.param;
                         });

// Every file of the folder with its bytes. In the shared-memory index ("-shm") of a WAL store
// the four read-mark slots (bytes 104 to 119) are blanked: every reader of a WAL store, the
// client's own included, registers there the end of the log that it reads.
std::map<std::string, std::string> filesWithoutReadMarks(const fs::path& folder) {
    // Keyed by file name, so the order in which the folder is listed does not matter, and a file
    // that is added or lost makes two maps unequal.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        std::string bytes = readFile(entry.path());
        // Four slots of 4 bytes are 16 bytes, so the file must reach 104 + 16 = 120. They are
        // overwritten and not cut out, which keeps the file's size part of the comparison.
        if (entry.path().string().ends_with("-shm") && bytes.size() >= 120)
            bytes.replace(104, 16, 16, '\0');
        files[entry.path().filename().string()] = bytes;
    }
    return files;
}

TEST(WalStore, whileClientHasItOpen_usingItLeavesStoreAndLogUnchanged) {
    TempFolder folder;
    // Stays open to the end of the test: when the last connection to a WAL store closes, the log
    // is moved into the store and deleted.
    FixtureStore client(folder / storeName);
    client.run("PRAGMA journal_mode=WAL");
    client.run(twoConversations);
    client.run(someMessages);
    const std::map<std::string, std::string> before = filesWithoutReadMarks(folder.path());
    // The store, its "-wal" and its "-shm". Without this check the test could pass with no log
    // there to be changed.
    ASSERT_EQ(before.size(), 3u);

    EXPECT_EQ(useStore(folder / storeName), 5);
    EXPECT_EQ(filesWithoutReadMarks(folder.path()), before);
}

TEST(WalStore, withNoClientOpen_usingItLeavesStoreFileUnchanged_andWritesNoLog) {
    TempFolder folder;
    {
        FixtureStore client(folder / storeName);
        client.run("PRAGMA journal_mode=WAL");
        client.run(twoConversations);
        client.run(someMessages);
    }
    // Closing the client, the last connection, has moved the log into the store file, so the bytes
    // read next are the complete store.
    ASSERT_FALSE(fs::exists(folder / "PalvoKVX.db-wal"));
    const std::string before = readFile(folder / storeName);

    EXPECT_EQ(useStore(folder / storeName), 5);

    EXPECT_EQ(readFile(folder / storeName), before);
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.path()))
        names.insert(entry.path().filename().string());
    // A reader of a WAL store may need to create these two files, so they may remain, but nothing
    // else may. Erasing a name that is not in the set does nothing.
    names.erase("PalvoKVX.db-wal");
    names.erase("PalvoKVX.db-shm");
    EXPECT_EQ(names, (std::set<std::string>{storeName}));
    // A log that was left behind must be empty: the reader may create the file but writes no page
    // to it.
    if (fs::exists(folder / "PalvoKVX.db-wal")) {
        EXPECT_EQ(fs::file_size(folder / "PalvoKVX.db-wal"), 0u);
    }
}

// --- Selections of a closed connection ------------------------------------------------------

struct CloseUnderCase {
    const char* name;
    // Takes the pointer itself by reference, so that a case can destroy the connection and not
    // only close it.
    std::function<void(std::unique_ptr<Connection>&, const TempFolder&)> closeUnder;
};

void PrintTo(const CloseUnderCase& c, std::ostream* out) {
    *out << c.name;
}

class ClosedUnderSelection : public testing::TestWithParam<CloseUnderCase> {};

TEST_P(ClosedUnderSelection, selectionCannotGoOn_connectionOpensAgain) {
    TempFolder folder;
    makeStore(folder / storeName);
    // On the heap, so that it can be destroyed while the selection that refers to it lives on.
    auto connection = std::make_unique<Connection>();
    connection->open(folder / storeName);
    ConversationSelection conversations(*connection);
    // The selection must stand on a row, so that the errors below come from the closing and not
    // from having reached the end.
    ASSERT_FALSE(conversations.eof());

    GetParam().closeUnder(connection, folder);

    const char* const closed = "Cannot perform this operation on a closed dataset";
    EXPECT_EQ(databaseErrorOf([&] { conversations.next(); }), closed);
    EXPECT_EQ(databaseErrorOf([&] { conversations.asText("ContactNumber"); }), closed);
    EXPECT_EQ(databaseErrorOf([&] { conversations.asInteger("UnreadCount"); }), closed);
    EXPECT_EQ(databaseErrorOf([&] { conversations.rowCount(); }), closed);

    // Only the "destroyed" case leaves the pointer empty.
    if (!connection)
        connection = std::make_unique<Connection>();
    connection->open(folder / storeName);
    EXPECT_EQ(conversationNumbers(*connection), (Texts{"4711", "4722"}));
    // The old selection stays closed although its connection may be open again on the same store;
    // it is not attached anew.
    EXPECT_EQ(databaseErrorOf([&] { conversations.next(); }), closed);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ClosedUnderSelection,
    testing::Values(CloseUnderCase{"closed", [](std::unique_ptr<Connection>& c,
                                                const TempFolder&) { c->close(); }},
                    CloseUnderCase{"reopenedOnSameStore",
                                   [](std::unique_ptr<Connection>& c, const TempFolder& folder) {
                                       // Opening the same file again counts as closing too: the
                                       // selection does not carry on, even though the store is the
                                       // same.
                                       c->open(folder / storeName);
                                   }},
                    CloseUnderCase{"failedOpenOfAnotherFile",
                                   [](std::unique_ptr<Connection>& c, const TempFolder& folder) {
                                       EXPECT_THROW(c->open(folder / "missing.db"), DatabaseError);
                                   }},
                    CloseUnderCase{"destroyed", [](std::unique_ptr<Connection>& c,
                                                   const TempFolder&) { c.reset(); }}),
    palvo::test::caseName);

TEST(ClosedConnection, openingASelectionFailsWithADatabaseError) {
    Connection connection;

    // Only the fact of a DatabaseError is checked; the wording is left open, unlike in the tests
    // above.
    EXPECT_NE(databaseErrorOf([&] { ConversationSelection conversations(connection); }),
              "<no error>");
    EXPECT_NE(databaseErrorOf([&] { GroupSelection group(connection, "g1", "4711"); }),
              "<no error>");
}

} // namespace
