// The linear plan on a table damaged as a flipped bit damages it: a row whose rowid in its cell
// changed is read by a scan under the new rowid, but a look-up by that rowid misses it or finds
// another row. No page loses or swaps a row without a word.
#include "tests/fixtures/DamagedTable.h"

#include "store/LinearPlan.h"
#include "tests/export/PlanOutcome.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/PrintCounters.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// Thirty messages in one leaf page of the table: rowid i belongs to contact 1 + i % 3.
const char* const thirtyMessages =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2'), ('3');"
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
    "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
    "AttachmentGroup) SELECT i, 1 + i % 3, 1709283600000 + i * 1000, i % 2, 'Melding ' || i, "
    "CASE WHEN i % 4 = 0 THEN 'g' END FROM n;";

struct DamagedCase {
    const char* name;
    const char* schema; // run before the rows
    std::int64_t from;
    std::int64_t to;
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedTable : public ::testing::TestWithParam<DamagedCase> {};

// The conversation that a look-up would read wrongly is read through its message selection,
// which scans the table: the pages are those of the selections per conversation, every row in.
TEST_P(DamagedTable, pagesAreThoseOfTheSelections_noRowLostOrSwapped) {
    const DamagedCase& c = GetParam();
    test::StoreFolder store(std::string(c.schema) + thirtyMessages);
    const fs::path file = store.folder.path() / "PalvoKVX.db";
    store.connection.close();
    test::changeRowidInCell(file, "MessageEntities", c.from, c.to);
    store.connection.open(file.string());

    const test::Outcome plain = test::exportWith(MessagePlan::rowByRow, store);
    const test::Outcome linear = test::exportWith(MessagePlan::linear, store);
    EXPECT_EQ(linear.error, "");
    EXPECT_EQ(linear.counters.countMsg, 30);
    EXPECT_EQ(linear.counters, plain.counters);
    EXPECT_EQ(linear.pages, plain.pages);
}

INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedTable,
    ::testing::Values(
        // Row 5 (contact 3) stored as 100: out of order, no look-up of 100 finds it.
        DamagedCase{"lookUpMissesByIndex", "", 5, 100},
        DamagedCase{"lookUpMissesByRowids", "DROP INDEX MessageEntities_Contact;", 5, 100},
        // Row 4 (contact 2) stored as 5, the rowid of a row of contact 3: a look-up of 5 finds
        // one of the two.
        DamagedCase{"lookUpFindsAnotherRowByIndex", "", 4, 5},
        DamagedCase{"lookUpFindsAnotherRowByRowids", "DROP INDEX MessageEntities_Contact;", 4, 5}),
    test::caseName);

// A row that the client's index (NOCASE, which the message selection's LIKE uses) does not hold
// and whose look-up misses: the plan cannot read it and the selection does not find it. The
// run ends with the engine's words for a damaged store instead of leaving the row out.
TEST(DamagedTableAndIndex, endsWithDatabaseDiskImageIsMalformed) {
    test::StoreFolder store(std::string("DROP INDEX MessageEntities_Contact; CREATE INDEX "
                                        "ContactNoCase ON MessageEntities (ContactNumber COLLATE "
                                        "NOCASE);") +
                            thirtyMessages);
    const fs::path file = store.folder.path() / "PalvoKVX.db";
    store.connection.close();
    test::hideFromIndex(file, "ContactNoCase",
                        "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, "
                        "Direction, Payload) VALUES (100, '2', 1709283700000, 0, 'skjult');");
    test::changeRowidInCell(file, "MessageEntities", 100, 0);
    store.connection.open(file.string());

    const test::Outcome linear = test::exportWith(MessagePlan::linear, store);
    EXPECT_EQ(linear.error, "database disk image is malformed");
}

} // namespace
} // namespace palvo
