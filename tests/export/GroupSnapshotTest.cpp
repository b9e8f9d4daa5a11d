// A page consistent in itself while the client writes: a conversation's rows and the sizes of
// its attachment groups come from one snapshot, so that a group the client changes between the
// run's first pass and the page still opens and closes its block as the rows on the page say.
#include "export/ExportRun.h"
#include "tests/export/PlanOutcome.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/StoreFolder.h"

#include <gtest/gtest.h>
#include <string>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// Contact 2 has a text, a group of three attachments and another text.
const char* const rows =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');"
    "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
    "AttachmentGroup, FileName, ServerId) VALUES "
    "(1, '1', 1709283600000, 0, 'hei', NULL, NULL, NULL),"
    "(2, '2', 1709283601000, 1, 'her kommer bilder', NULL, NULL, NULL),"
    "(3, '2', 1709283602000, 1, 'x', 'g', 'a.jpg', 's1'),"
    "(4, '2', 1709283602000, 1, 'x', 'g', 'b.jpg', 's2'),"
    "(5, '2', 1709283602000, 1, 'x', 'g', 'c.jpg', 's3'),"
    "(6, '2', 1709283603000, 0, 'takk', NULL, NULL, NULL);";

struct ChangeCase {
    const char* name;
    const char* change; // committed by the client before the rows of contact 2 are read
    bool byIndex;       // whether the client's index serves the run
    bool pageShowsIt;   // the page is the store's after the change, else before it
};

void PrintTo(const ChangeCase& c, std::ostream* out) {
    *out << c.name;
}

std::string schemaFor(const ChangeCase& c) {
    return c.byIndex ? "" : "DROP INDEX MessageEntities_Contact;";
}

// Contact 2's page as the selections per conversation write it for a store that stays as it is.
std::string plainPage(const std::string& store) {
    test::StoreFolder folder(store);
    test::TempFolder output;
    ExportSettings settings{test::utf8(folder.folder.path()), test::utf8(output.path()),
                            test::fixedClock()};
    test::plainWay(settings);
    ExportCounters counters;
    exportConversations(folder.connection, settings, counters);
    return test::readFile(output.path() / "Palvo-eksport" / "(2) .htm");
}

class GroupChangedDuringRun : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(GroupChangedDuringRun, pageIsTheStoresAsOfOneMoment) {
    const ChangeCase& c = GetParam();
    test::StoreFolder store(schemaFor(c) + rows);
    test::FixtureStore client(store.folder.path() / "PalvoKVX.db");
    bool changed = false;
    test::TempFolder output;
    ExportSettings settings{test::utf8(store.folder.path()), test::utf8(output.path()),
                            test::fixedClock()};
    test::changeBeforeRowsOf(settings, "2", [&] {
        client.run(c.change);
        changed = true;
    });
    ExportCounters counters;
    exportConversations(store.connection, settings, counters);

    ASSERT_TRUE(changed);
    const std::string expected = plainPage(schemaFor(c) + rows + (c.pageShowsIt ? c.change : ""));
    EXPECT_EQ(test::readFile(output.path() / "Palvo-eksport" / "(2) .htm"), expected);
}

// A row the client adds after the first pass is known to the index; without it, the run's
// rows are those of the first pass, and so are their groups.
INSTANTIATE_TEST_SUITE_P(
    Changes, GroupChangedDuringRun,
    ::testing::Values(
        ChangeCase{"rowOfGroupDeletedByIndex", "DELETE FROM MessageEntities WHERE Id = 4;", true,
                   true},
        ChangeCase{"rowOfGroupDeletedByRowids", "DELETE FROM MessageEntities WHERE Id = 4;", false,
                   true},
        ChangeCase{"rowJoinsGroupByIndex",
                   "UPDATE MessageEntities SET AttachmentGroup = 'g', FileName = 'd.jpg', "
                   "ServerId = 's4' WHERE Id = 6;",
                   true, true},
        ChangeCase{"rowJoinsGroupByRowids",
                   "UPDATE MessageEntities SET AttachmentGroup = 'g', FileName = 'd.jpg', "
                   "ServerId = 's4' WHERE Id = 6;",
                   false, true},
        ChangeCase{"newGroupByIndex",
                   "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                   "Payload, AttachmentGroup, FileName, ServerId) VALUES ('2', 1709283604000, 0, "
                   "'x', 'h', 'e.jpg', 's5'), ('2', 1709283604000, 0, 'x', 'h', 'f.jpg', 's6');",
                   true, true},
        ChangeCase{"newGroupByRowids",
                   "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                   "Payload, AttachmentGroup, FileName, ServerId) VALUES ('2', 1709283604000, 0, "
                   "'x', 'h', 'e.jpg', 's5'), ('2', 1709283604000, 0, 'x', 'h', 'f.jpg', 's6');",
                   false, false}),
    test::caseName);

} // namespace
} // namespace palvo
