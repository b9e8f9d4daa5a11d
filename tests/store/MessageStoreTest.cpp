// The three selections: which rows they yield, in which order, and how many.
#include "store/MessageStore.h"

#include "store/Connection.h"
#include "tests/fixtures/CaseName.h"
#include "tests/store/StoreTestSupport.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace {

using palvo::Connection;
using palvo::ConversationSelection;
using palvo::GroupSelection;
using palvo::MessageSelection;
using palvo::test::databaseErrorOf;
using palvo::test::FixtureStore;
using palvo::test::remainingTexts;
using palvo::test::sorted;
using palvo::test::sqlText;
using palvo::test::storeName;
using palvo::test::TempFolder;

// A client store in a folder of its own, with our connection opened on demand.
class StoreTest : public testing::Test {
protected:
    // Takes the schema so that a derived fixture can declare its tables differently; the client's
    // store exists before any test body runs.
    explicit StoreTest(const std::string& schema = palvo::test::clientSchema)
        : client_(folder_ / storeName, schema) {}

    void run(const std::string& sql) { client_.run(sql); }
    // Opens at the first call and hands out the same open connection afterwards, so rows written
    // with run() before that call are in the store when it is opened.
    Connection& connection() {
        if (!connection_.isOpen())
            connection_.open(folder_ / storeName);
        return connection_;
    }

private:
    // The order of these members matters: the client's store is created inside the folder, and
    // destruction runs in reverse, so the connection goes first and the folder last.
    TempFolder folder_;
    FixtureStore client_;
    Connection connection_;
};

// --- Conversation selection ---------------------------------------------------------------

class ConversationRows : public StoreTest {};

TEST_F(ConversationRows, yieldsEveryConversationWithNullNamesAsEmptyText) {
    run("INSERT INTO ConversationEntities "
        "(ContactNumber, ContactFirstName, ContactLastName, ContactOrganization, UnreadCount) "
        "VALUES ('+4790000001', 'Kari', 'Nordmann', 'Dalmund AS', 2), "
        "('4790000002', NULL, NULL, 'Politiet', 0), (NULL, 'Ola', NULL, NULL, 0)");
    ConversationSelection conversations(connection());

    std::vector<std::array<std::string, 4>> rows;
    for (; !conversations.eof(); conversations.next())
        rows.push_back(
            {conversations.asText("ContactNumber"), conversations.asText("ContactFirstName"),
             conversations.asText("ContactLastName"), conversations.asText("ContactOrganization")});
    // The test makes no claim about row order, so the rows are sorted before the comparison. The
    // NULL number reads as empty text and comes first, and '+' sorts before '4'.
    std::sort(rows.begin(), rows.end());

    EXPECT_EQ(rows, (std::vector<std::array<std::string, 4>>{
                        {"", "Ola", "", ""},
                        {"+4790000001", "Kari", "Nordmann", "Dalmund AS"},
                        {"4790000002", "", "", "Politiet"}}));
}

TEST_F(ConversationRows, emptyTableStandsAtItsEndRightAfterOpening) {
    ConversationSelection conversations(connection());

    // No next() comes before this check: a selection stands on its first row once constructed, or
    // at its end if there is none, which is what the eof() loops in these tests build on.
    EXPECT_TRUE(conversations.eof());
    EXPECT_EQ(conversations.rowCount(), 0);
}

// --- Missing tables -------------------------------------------------------------------------

struct MissingTableCase {
    const char* name;
    const char* schema;
    // Builds the selection and drops it again without reading a row, so an error can only come
    // from opening it.
    std::function<void(Connection&)> openSelection;
    const char* expected;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name in a
// failure instead of a dump of the struct's bytes.
void PrintTo(const MissingTableCase& c, std::ostream* out) {
    *out << c.name;
}

class MissingTable : public testing::TestWithParam<MissingTableCase> {};

TEST_P(MissingTable, openingSelectionFailsNamingTheTable) {
    const MissingTableCase& c = GetParam();
    TempFolder folder;
    FixtureStore client(folder / storeName, c.schema);
    Connection connection;
    connection.open(folder / storeName);

    EXPECT_EQ(databaseErrorOf([&] { c.openSelection(connection); }), c.expected);
    // A selection that fails to open must not take the connection down with it.
    EXPECT_TRUE(connection.isOpen());
}

// Each schema has the one table that the selection under test does not read, so the store itself
// is valid and the error can only name the other table.
INSTANTIATE_TEST_SUITE_P(
    Selections, MissingTable,
    testing::Values(
        MissingTableCase{"conversations",
                         "CREATE TABLE MessageEntities (ContactNumber TEXT, AttachmentGroup TEXT)",
                         [](Connection& c) { ConversationSelection selection(c); },
                         "no such table: ConversationEntities"},
        MissingTableCase{"messages", "CREATE TABLE ConversationEntities (ContactNumber TEXT)",
                         [](Connection& c) { MessageSelection selection(c, "4711"); },
                         "no such table: MessageEntities"},
        MissingTableCase{"group", "CREATE TABLE ConversationEntities (ContactNumber TEXT)",
                         [](Connection& c) { GroupSelection selection(c, "g1", "4711"); },
                         "no such table: MessageEntities"}),
    palvo::test::caseName);

// --- Message selection: which rows ----------------------------------------------------------

// Contact numbers as stored, one message row each; the selection's rows are told apart by them.
const std::vector<std::string> storedNumbers = {
    "+4712345678", "4712345678", "abc",    "ABC", "ø1", "Ø1",      "47_1", "4701",
    "47%",         "4799",       "47\\1",  "471", "%",  "_",       "\\",   "x",
    "47",          "47 ",        "o'neil", "",    "4",  "47%tail",
};

// The expected list holds every stored number that the given one must match, in whatever order,
// because both sides are sorted before they are compared.
struct MatchCase {
    const char* name;
    std::string contactNumber;
    std::vector<std::string> expected;
};

void PrintTo(const MatchCase& c, std::ostream* out) {
    *out << c.name;
}

// StoreTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class MessageMatch : public StoreTest, public testing::WithParamInterface<MatchCase> {
protected:
    MessageMatch() {
        // The row without a contact opens the VALUES list, so each stored number can be appended
        // with a leading comma. It also serves as a trap: its NULL would read as empty text, so
        // the case for the empty number would yield two rows instead of one if NULL matched.
        std::string sql = "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Payload) "
                          "VALUES (NULL, 1, 'no contact')";
        for (const std::string& number : storedNumbers)
            sql += ", (" + sqlText(number) + ", 1, 'text')";
        run(sql);
    }
};

TEST_P(MessageMatch, yieldsRowsWhoseNumberEqualsTheGivenOneUpToAsciiCase) {
    const MatchCase& c = GetParam();
    MessageSelection messages(connection(), c.contactNumber);

    // All rows carry the same time stamp, so their order among each other is not fixed and both
    // sides are sorted.
    EXPECT_EQ(sorted(remainingTexts(messages, "ContactNumber")), sorted(c.expected));
}

// The stored numbers include near misses for each case. Were '_' a wildcard, "47_1" would also
// yield "4701" and "47\1"; were '%' one, "47%" would yield everything that starts with 47, such as
// "4799" and "47%tail". Case folding stops at ASCII: "abc" finds "ABC", but "ø1" does not find
// "Ø1".
INSTANTIATE_TEST_SUITE_P(
    Numbers, MessageMatch,
    testing::Values(
        MatchCase{"leadingPlus", "+4712345678", {"+4712345678"}},
        MatchCase{"withoutPlus", "4712345678", {"4712345678"}},
        MatchCase{"wholeValueOnly", "4712", {}}, MatchCase{"asciiLower", "abc", {"abc", "ABC"}},
        MatchCase{"asciiUpper", "ABC", {"abc", "ABC"}}, MatchCase{"nonAsciiLower", "ø1", {"ø1"}},
        MatchCase{"nonAsciiUpper", "Ø1", {"Ø1"}}, MatchCase{"underscoreLiteral", "47_1", {"47_1"}},
        MatchCase{"percentLiteral", "47%", {"47%"}},
        MatchCase{"backslashLiteral", "47\\1", {"47\\1"}}, MatchCase{"onlyPercent", "%", {"%"}},
        MatchCase{"onlyUnderscore", "_", {"_"}}, MatchCase{"onlyBackslash", "\\", {"\\"}},
        MatchCase{"noTrailingBlankAdded", "47", {"47"}},
        MatchCase{"trailingBlankKept", "47 ", {"47 "}},
        MatchCase{"quoteIsBoundNotSpliced", "o'neil", {"o'neil"}},
        MatchCase{"emptyMatchesEmptyNotNull", "", {""}}, MatchCase{"unknown", "999", {}}),
    palvo::test::caseName);

// A client that declared ContactNumber and AttachmentGroup without text affinity keeps numbers
// as integers; they match by their text form.
class IntegerKeyedStore : public StoreTest {
protected:
    // INTEGER affinity makes the engine keep these columns as integers, where the client's usual
    // text columns would hold digits as text.
    IntegerKeyedStore()
        : StoreTest("CREATE TABLE MessageEntities (Id INTEGER PRIMARY KEY, ContactNumber INTEGER, "
                    "TimeStampUnixTime INTEGER, Direction INTEGER, Payload TEXT, "
                    "AttachmentGroup INTEGER, FileName TEXT, ServerId TEXT)") {}
};

TEST_F(IntegerKeyedStore, numberStoredAsIntegerMatchesItsTextForm) {
    run("INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, AttachmentGroup) VALUES "
        "(4712345678, 1, 7), (4712345678, 2, 7), (4712345679, 3, 7)");
    // Checks the precondition first: if the engine had stored text, the matches below would say
    // nothing about integers.
    palvo::Selection kinds(connection(),
                           "SELECT DISTINCT typeof(ContactNumber) AS Kind, "
                           "typeof(AttachmentGroup) AS GroupKind FROM MessageEntities");
    ASSERT_EQ(kinds.asText("Kind") + " " + kinds.asText("GroupKind"), "integer integer");

    MessageSelection messages(connection(), "4712345678");
    EXPECT_EQ(remainingTexts(messages, "ContactNumber"),
              (std::vector<std::string>{"4712345678", "4712345678"}));
    // The text form of a stored integer has no plus sign, so the number with a plus finds nothing
    // here.
    MessageSelection withPlus(connection(), "+4712345678");
    EXPECT_TRUE(withPlus.eof());
    // Three rows carry group 7, but the third belongs to contact 4712345679, which leaves two.
    EXPECT_EQ(GroupSelection(connection(), "7", "4712345678").rowCount(), 2);
}

// --- Message selection: order ---------------------------------------------------------------

class MessageOrder : public StoreTest {};

// The engine sorts NULL before numbers and numbers before texts. The values 9, 10 and 100 show
// that numbers compare by value, since as texts they would come as 10, 100, 9. The row of contact
// 4722 with time 5 must not appear.
TEST_F(MessageOrder, ascendingByTimeWithNullFirstThenNumbersByValueThenTexts) {
    run("INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime) VALUES "
        "('4711', 10), ('4711', NULL), ('4711', 'text b'), ('4711', 9), ('4722', 5), "
        "('4711', -5), ('4711', 'text a'), ('4711', 1700000000000), ('4711', NULL), "
        "('4711', 100)");
    MessageSelection messages(connection(), "4711");

    EXPECT_EQ(remainingTexts(messages, "TimeStampUnixTime"),
              (std::vector<std::string>{"", "", "-5", "9", "10", "100", "1700000000000", "text a",
                                        "text b"}));
}

// --- Group selection ------------------------------------------------------------------------

struct GroupCase {
    const char* name;
    std::string group;
    std::string contactNumber;
    std::int64_t expected;
};

void PrintTo(const GroupCase& c, std::ostream* out) {
    *out << c.name;
}

class GroupCount : public StoreTest, public testing::WithParamInterface<GroupCase> {
protected:
    // The rows are chosen so that each wrong match changes a count. If '_' were a wildcard, "g_3"
    // would also take in the "gx3" row and give 5 instead of 4; if '%' were one, "g%" would give
    // 128 instead of 0. Counting NULL as the empty group would give 3 instead of 1.
    GroupCount() {
        addRows("4711", "'g3'", 3);
        addRows("4711", "'g120'", 120);
        addRows("4722", "'g3'", 2);
        addRows("4711", "'g_3'", 4);
        addRows("4711", "'gx3'", 1);
        addRows("4711", "''", 1);
        addRows("4711", "NULL", 2);
    }

    // The group is spliced in as an SQL expression, so a text must arrive with its quotes and NULL
    // without, while the contact is quoted here. The recursion emits 1 and goes on while i is
    // below the count: for 3 it yields 1, 2, 3. The first row comes before any check, so a count
    // below 1 would still insert one row.
    void addRows(const std::string& contact, const std::string& sqlGroup, int count) {
        run("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(count) +
            ") INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, AttachmentGroup, "
            "FileName) SELECT " +
            sqlText(contact) + ", i, " + sqlGroup + ", 'file' || i FROM n");
    }
};

TEST_P(GroupCount, countsTheContactsRowsOfThatGroup) {
    const GroupCase& c = GetParam();
    GroupSelection group(connection(), c.group, c.contactNumber);

    EXPECT_EQ(group.rowCount(), c.expected);
}

// Group "g3" exists for both contacts, with 3 and 2 rows. The cases for 4711 and 4722 therefore
// prove that the contact narrows the count; a contact of "47%" read as a pattern would give 5.
INSTANTIATE_TEST_SUITE_P(Groups, GroupCount,
                         testing::Values(GroupCase{"threeRows", "g3", "4711", 3},
                                         GroupCase{"hundredTwentyRows", "g120", "4711", 120},
                                         GroupCase{"otherContactsRowsOfSameGroup", "g3", "4722", 2},
                                         GroupCase{"asciiCaseIgnored", "G3", "4711", 3},
                                         GroupCase{"underscoreLiteral", "g_3", "4711", 4},
                                         GroupCase{"percentLiteral", "g%", "4711", 0},
                                         GroupCase{"percentInContactLiteral", "g3", "47%", 0},
                                         GroupCase{"emptyGroupMatchesEmptyNeverNull", "", "4711",
                                                   1},
                                         GroupCase{"emptyContact", "g3", "", 0},
                                         GroupCase{"unknownGroup", "g4", "4711", 0}),
                         palvo::test::caseName);

} // namespace
