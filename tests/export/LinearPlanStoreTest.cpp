// The linear plan on stores where answering by the client's index or by the first pass alone
// would lose rows silently: values the engine's LIKE reads as other values, a view in place of
// the table, a damaged index, and a client that writes while the run goes on.
#include "store/LinearPlan.h"
#include "tests/export/PlanOutcome.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/PrintCounters.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// Five contact numbers that are easily confused: "a", "a" with a stray 0xFF, "a" with U+FFFD, "a"
// and "b" around a NUL, and "b". The casts from blobs put in bytes that a literal in the SQL text
// could not carry.
const char* const conversations =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('a'), (CAST(X'61FF' AS TEXT)), "
    "('a\xEF\xBF\xBD'), (CAST(X'610062' AS TEXT)), ('b');";

// One store to export by both plans. The rows are SQL run on the new store, and the name becomes
// part of the test's name.
struct PlanCase {
    const char* name;
    std::string rows;
    bool answers; // whether the linear plan answers for the store or leaves it to the selections
};

// GoogleTest finds this by the argument's namespace and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const PlanCase& c, std::ostream* out) {
    *out << c.name;
}

class LinearPlanOn : public ::testing::TestWithParam<PlanCase> {};

// Exports the same store row by row and by the linear plan and takes the first as the reference.
// Where build() returns null, asking for the linear plan must still give the same pages.
TEST_P(LinearPlanOn, writesThePagesOfTheSelectionsPerConversation) {
    test::StoreFolder store(GetParam().rows);
    EXPECT_EQ(LinearPlan::build(store.connection) != nullptr, GetParam().answers);
    const test::Outcome plain = test::exportWith(MessagePlan::rowByRow, store);
    const test::Outcome linear = test::exportWith(MessagePlan::linear, store);
    EXPECT_EQ(linear.error, plain.error);
    EXPECT_EQ(linear.counters, plain.counters);
    EXPECT_EQ(linear.pages, plain.pages);
    // Keeps two equally empty exports from passing as equal.
    EXPECT_NE(plain.counters.countMsg, 0);
}

// Puts the rows after the five conversations. A row is given as contact, group, time, direction
// and payload; the payload names the value under test, so that a page in the wrong place is easy
// to recognise.
std::string messages(const std::string& contactsAndGroups) {
    return std::string(conversations) +
           "INSERT INTO MessageEntities (ContactNumber, AttachmentGroup, TimeStampUnixTime, "
           "Direction, Payload) VALUES " +
           contactsAndGroups + ";";
}

// SQLite's LIKE ignores the case of ASCII letters, which is why "A" stands beside "a" and "G"
// beside "g". In the last case the table is renamed and a view takes its name: the selections can
// still read it, but the linear plan has to decline.
INSTANTIATE_TEST_SUITE_P(
    Stores, LinearPlanOn,
    ::testing::Values(
        // 0xFF and U+FFFE read as U+FFFD, a NUL ends the text, a stray continuation byte reads
        // as the character of its number.
        PlanCase{"malformedContactNumbers",
                 messages("(CAST(X'61FF' AS TEXT), NULL, 1, 0, 'ff'), ('a\xEF\xBF\xBD', NULL, 2, "
                          "1, 'fffd'), (CAST(X'41EFBFBE' AS TEXT), NULL, 3, 0, 'fffe'), "
                          "(CAST(X'6180' AS TEXT), NULL, 4, 1, '80'), ('a\xC2\x80', NULL, 5, 0, "
                          "'u80'), ('a', NULL, 6, 1, 'a')"),
                 true},
        PlanCase{"nulInContactNumbers",
                 messages("(CAST(X'610062' AS TEXT), NULL, 1, 0, 'a nul b'), (CAST(X'610063' AS "
                          "TEXT), NULL, 2, 1, 'a nul c'), ('a', NULL, 3, 0, 'a'), ('A', NULL, 4, "
                          "1, 'A')"),
                 true},
        PlanCase{"malformedAndNulInGroups",
                 messages("('a', CAST(X'67FF' AS TEXT), 1, 0, 'ff'), ('a', 'g\xEF\xBF\xBD', 2, 0, "
                          "'fffd'), ('a', 'g', 3, 1, 'g'), ('a', CAST(X'670031' AS TEXT), 4, 1, "
                          "'g nul 1'), ('b', 'G', 5, 0, 'G'), ('b', CAST(X'470032' AS TEXT), 6, 0, "
                          "'G nul 2')"),
                 true},
        PlanCase{"viewNamedMessageEntities",
                 messages("('a', NULL, 1, 0, 'a'), ('b', 'g', 2, 1, 'b'), ('b', 'g', 3, 1, 'b2')") +
                     "ALTER TABLE MessageEntities RENAME TO Messages; CREATE VIEW "
                     "MessageEntities AS SELECT * FROM Messages;",
                 false}),
    test::caseName);

// --- A damaged index ------------------------------------------------------------------------

std::int64_t countOf(const fs::path& file, const std::string& sql) {
    // Opens the file anew for each count, apart from the connection under test. The SQL must yield
    // one row with one number.
    test::FixtureStore store(file);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(store.handle(), sql.c_str(), -1, &statement, nullptr);
    sqlite3_step(statement);
    const std::int64_t count = sqlite3_column_int64(statement, 0);
    // A statement has to be finalized before its connection can close properly.
    sqlite3_finalize(statement);
    return count;
}

// Statements that change the table while the index is kept from following.
struct DamageCase {
    const char* name;
    const char* statements;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedIndex : public ::testing::TestWithParam<DamageCase> {};

// Damages the index behind the table's back and expects pages that follow the table, not the
// index.
TEST_P(DamagedIndex, pagesHoldWhatTheTableHolds) {
    // 300 messages in turn over three contacts, 100 each: row 1 goes to contact 2, row 2 to
    // contact 3, row 3 to contact 1. Contact 2 thus holds rows 1, 4, 7 and so on, which the damage
    // cases build on.
    test::StoreFolder store(
        "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2'), ('3');"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) "
        "SELECT 1 + i % 3, 1709283600000 + i, i % 2, 'Melding ' || i FROM n;");
    const fs::path file = store.folder.path() / "PalvoKVX.db";
    // The connection is closed while the file is damaged and opened again afterwards, so the
    // export starts from the file as it then is.
    store.connection.close();
    test::hideFromIndex(file, "MessageEntities_Contact", GetParam().statements);
    const char* const byTable =
        "SELECT count(*) FROM MessageEntities NOT INDEXED WHERE ContactNumber = '2'";
    // Makes sure the damage took hold, by counting contact 2 once from the table and once through
    // the index. With rows 1, 4 and 7 moved away the table has 97 and the index still 100. A new
    // damage case must therefore touch contact 2 and alter its count.
    ASSERT_NE(countOf(file, byTable),
              countOf(file, "SELECT count(*) FROM MessageEntities INDEXED BY "
                            "MessageEntities_Contact WHERE ContactNumber = '2'"))
        << "the index is not damaged";
    store.connection.open(file.string());

    const test::Outcome plain = test::exportWith(MessagePlan::rowByRow, store);
    const test::Outcome linear = test::exportWith(MessagePlan::linear, store);
    EXPECT_EQ(linear.error, "");
    // Checked against the table itself, so that both plans losing the same rows would not go
    // unnoticed. Deleting every seventh row, for instance, leaves 258 of 300.
    EXPECT_EQ(linear.counters.countMsg,
              countOf(file, "SELECT count(*) FROM MessageEntities NOT INDEXED"));
    EXPECT_EQ(linear.counters, plain.counters);
    EXPECT_EQ(linear.pages, plain.pages);
}

// The two rows missing from the index lie at either end of contact 2 by time: "tidlig" has time 1,
// and "uten indeks" comes 200 ms after the last of the 300.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedIndex,
    ::testing::Values(
        DamageCase{
            "rowsMissingFromIndex",
            "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
            "Payload) VALUES ('2', 1709283600500, 0, 'uten indeks'), ('2', 1, 1, 'tidlig');"},
        DamageCase{"entriesOfDeletedRows", "DELETE FROM MessageEntities WHERE Id % 7 = 0;"},
        DamageCase{"rowMovedToAnotherContact",
                   "UPDATE MessageEntities SET ContactNumber = '3' WHERE Id IN (1, 4, 7);"}),
    test::caseName);

// --- A client writing during the run ---------------------------------------------------------

// The message paragraphs of a page, each a whole line.
std::vector<std::string> paragraphs(const std::string& page) {
    // The line end before a paragraph is part of the search, so "<p>" inside a line is not taken
    // for a start.
    std::vector<std::string> found;
    for (std::size_t at = 0; (at = page.find("\r\n<p>", at)) != std::string::npos;) {
        const std::size_t end = page.find("\r\n", at + 2);
        const std::string line = page.substr(at + 2, end - at - 2);
        // A paragraph that opens with an image is not message text.
        if (!line.starts_with("<p><img"))
            found.push_back(line);
        // Stays on the line end instead of passing it, because the same "\r\n" may introduce the
        // next paragraph. In "\r\n<p>a</p>\r\n<p>b</p>\r\n" the first line ends at 10, and the
        // second is found from there.
        at = end;
    }
    return found;
}

// The parameter says whether the store keeps the client's index.
class ClientWritingDuringRun : public ::testing::TestWithParam<bool> {};

// Between two conversations the run holds no lock, so a client in rollback-journal mode commits
// at once. A conversation whose rows changed since the run began is read as it is when its rows
// are read: a row deleted or moved away is left out, a row added is there; nothing fails.
TEST_P(ClientWritingDuringRun, commitsBetweenConversations_andPagesHoldTheRowsAsTheyAreThen) {
    const bool withIndex = GetParam();
    test::StoreFolder store(std::string(withIndex ? "" : "DROP INDEX MessageEntities_Contact;") +
                            "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2'), "
                            "('3');"
                            "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, "
                            "Direction, Payload) VALUES (1, '1', 1, 0, 'en'), (2, '2', 2, 0, "
                            "'to'), (3, '2', 3, 1, 'tre'), (4, '3', 4, 0, 'fire'), (5, '3', 5, 1, "
                            "'fem');");
    test::FixtureStore client(store.folder.path() / "PalvoKVX.db");
    // Stays in place if the change is never made, and the check for an empty error then fails.
    std::string clientError = "<not run>";
    test::TempFolder output;
    ExportSettings settings{store.folder.path().string(), output.path().string(),
                            test::fixedClock()};
    test::changeBeforeRowsOf(settings, "2", [&] {
        // An error of the client is kept as text, so that it neither ends the export nor passes
        // for an error of the run.
        try {
            client.run("DELETE FROM MessageEntities WHERE Id = 2;"
                       "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                       "Payload) VALUES ('2', 6, 0, 'ny');"
                       "UPDATE MessageEntities SET Payload = 'FEM', ContactNumber = '1' WHERE Id "
                       "= 5;");
            clientError = "";
        } catch (const std::runtime_error& error) {
            clientError = error.what();
        }
    });
    ExportCounters counters;
    exportConversations(store.connection, settings, counters);

    EXPECT_EQ(clientError, "");
    const fs::path pages = output.path() / "Palvo-eksport";
    // Page 1 was finished before the change, so row 5, moved to contact 1 as "FEM", is not on it.
    EXPECT_EQ(paragraphs(test::readFile(pages / "(1) .htm")),
              (std::vector<std::string>{"<p>en</p>"}));
    EXPECT_EQ(paragraphs(test::readFile(pages / "(2) .htm")),
              (std::vector<std::string>{"<p>tre</p>", "<p>ny</p>"}));
    // Contact 3 is read after the change and has lost row 5, which therefore appears on neither
    // page.
    EXPECT_EQ(paragraphs(test::readFile(pages / "(3) .htm")),
              (std::vector<std::string>{"<p>fire</p>"}));
}

// The names tell the two runs apart in the test output: true keeps the index, false drops it.
INSTANTIATE_TEST_SUITE_P(Plans, ClientWritingDuringRun, ::testing::Bool(),
                         [](const auto& plan) { return plan.param ? "byIndex" : "byRowids"; });

} // namespace
} // namespace palvo
