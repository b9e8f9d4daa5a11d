// The linear plan against the plain selections, page file by page file, over generated stores
// full of values that LIKE, sorting and grouping treat specially.
#include "export/ExportRun.h"
#include "platform/Error.h"
#include "store/LinearPlan.h"
#include "store/MessageStore.h"
#include "tests/export/PlanOutcome.h"
#include "tests/fixtures/PrintCounters.h"

#include <gtest/gtest.h>
#include <random>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// Contact numbers and groups that only a literal, ASCII-case-folding match tells apart, and
// texts with NUL or malformed UTF-8 that the engine's LIKE reads as other texts: up to the NUL,
// 0xFF and U+FFFE as U+FFFD, a stray continuation byte as the character of that number.
const std::vector<std::string> contactPool = {"'+4791234567'",
                                              "'abc'",
                                              "'ABC'",
                                              "'aBc'",
                                              "'\xC3\xB8"
                                              "1'",
                                              "'\xC3\x98"
                                              "1'",
                                              "'a%b'",
                                              "'a_b'",
                                              "'axb'",
                                              "'a\\b'",
                                              "'a\\\\b'",
                                              "'%'",
                                              "'_'",
                                              "'12345'",
                                              "12345",
                                              "'12345 '",
                                              "NULL",
                                              "''",
                                              "'nobody'",
                                              "CAST(X'61FF' AS TEXT)",
                                              "'a\xEF\xBF\xBD'",
                                              "CAST(X'41EFBFBE' AS TEXT)",
                                              "CAST(X'610062' AS TEXT)",
                                              "'a'",
                                              "CAST(X'6180' AS TEXT)",
                                              "'a\xC2\x80'"};
const std::vector<std::string> groupPool = {"NULL",
                                            "NULL",
                                            "NULL",
                                            "''",
                                            "'g1'",
                                            "'G1'",
                                            "'g%'",
                                            "'g_'",
                                            "'gx'",
                                            "7",
                                            "'7'",
                                            "'g\\'",
                                            "CAST(X'67FF' AS TEXT)",
                                            "'g\xEF\xBF\xBD'",
                                            "CAST(X'673100' AS TEXT)"};
const std::vector<std::string> directionPool = {"0", "1",  "0",    "1",
                                                "2", "-1", "NULL", "4294967297"};
const std::vector<std::string> payloadPool = {"'Hei & <velkommen>'", "'fil'",       "''", "NULL",
                                              "'to\r\nlinjer'",      "'\"sitat\"'", "42"};
const std::vector<std::string> fileNamePool = {"NULL",      "NULL",        "''",        "'a.pdf'",
                                               "'b c.jpg'", "'50%#?.txt'", "'..'",      "'x/y'",
                                               "'dir'",     "'filelink'",  "'dirlink'", "'broken'"};
// s3 has no folder under Downloaded; an empty ServerId names the folder itself.
const std::vector<std::string> serverIdPool = {"'s1'", "'s2'", "NULL", "''", "'..'", "'s3'"};

// Schemas and values beside the client's own that the plan must either answer for exactly or
// leave to the selections per conversation.
enum class Variant {
    clientSchema,
    untypedContact, // numbers stay numbers
    blobs,          // a contact number and a group stored as blobs
    rtrimContact,   // the column's own collation ignores trailing blanks
    nulInContact,   // LIKE stops at a NUL
    withoutRowid,
    rowidColumn, // a column takes the name of the rowid
    view,        // MessageEntities is a view, without rowids
    noServerId,  // a column a page reads is missing
    count
};

struct Generated {
    std::string rows;
    bool index;
};

class Generator {
public:
    explicit Generator(unsigned seed) : random_(seed) {}

    std::string pick(const std::vector<std::string>& pool) { return pool[random_() % pool.size()]; }
    unsigned below(unsigned n) { return random_() % n; }

    // badStamps: some rows carry time stamps that fail to parse wherever they open a block.
    // filler: that many plain rows of three contacts come first, so that the generated ones
    // are read after several of the first pass's batches.
    Generated store(bool badStamps, Variant variant, unsigned filler) {
        std::string rows;
        if (variant == Variant::untypedContact || variant == Variant::rtrimContact)
            rows = std::string("DROP TABLE MessageEntities; CREATE TABLE MessageEntities (Id "
                               "INTEGER PRIMARY KEY, ContactNumber ") +
                   (variant == Variant::rtrimContact ? "TEXT COLLATE RTRIM" : "") +
                   ", TimeStampUnixTime INTEGER, Direction INTEGER, Payload TEXT, AttachmentGroup, "
                   "FileName TEXT, ServerId TEXT); CREATE INDEX MessageEntities_Contact ON "
                   "MessageEntities (ContactNumber COLLATE BINARY, TimeStampUnixTime);\n";
        rows += "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, "
                "ContactLastName, ContactOrganization) VALUES ";
        const unsigned conversations = 4 + below(10);
        for (unsigned i = 0; i < conversations; ++i)
            rows += std::string(i ? "," : "") + "(" + pick(contactPool) + ", " +
                    (below(3) ? "'Kari'" : "NULL") + ", " + (below(2) ? "'Nordmann'" : "NULL") +
                    ", " + (below(2) ? "'Org & Co'" : "''") + ")";
        rows += ";\n";
        if (filler > 0)
            rows += "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                    "Payload, AttachmentGroup) WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT "
                    "i + 1 FROM n WHERE i < " +
                    std::to_string(filler) +
                    ") SELECT CASE i % 3 WHEN 0 THEN 'a' WHEN 1 THEN 'A' ELSE '12345' END, "
                    "1709283600000 + 1000 * i, i % 2, 'fyll ' || i, CASE WHEN i % 50 < 3 THEN 'f' "
                    "|| (i / 50) END FROM n;\n";
        rows += "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                "Payload, AttachmentGroup, FileName, ServerId) VALUES ";
        const unsigned messages = 20 + below(120);
        for (unsigned i = 0; i < messages; ++i) {
            rows += std::string(i ? "," : "") + "(" + pick(contactPool) + ", " + stamp(badStamps) +
                    ", " + pick(directionPool) + ", " + pick(payloadPool) + ", " + pick(groupPool) +
                    ", " + pick(fileNamePool) + ", " + pick(serverIdPool) + ")";
        }
        if (variant == Variant::blobs)
            rows += ", (X'616263', 1709283600000, 0, 'blob', NULL, NULL, NULL), ('abc', "
                    "1709283660000, 0, 'blob group', X'6731', NULL, NULL), ('abc', 1709283720000, "
                    "1, 'text group', 'g1', NULL, NULL)";
        if (variant == Variant::nulInContact)
            rows += ", (CAST(X'6162630078' AS TEXT), 1709283600000, 0, 'nul', NULL, NULL, NULL)";
        rows += ";\n";
        if (variant == Variant::withoutRowid)
            rows += "CREATE TABLE Copy (Id INTEGER PRIMARY KEY, MessageGuid TEXT, ContactNumber "
                    "TEXT, TimeStampUnixTime INTEGER, Direction INTEGER, Payload TEXT, "
                    "AttachmentGroup TEXT, FileName TEXT, ServerId TEXT, MimeType TEXT, "
                    "DeliveryState INTEGER, IsRead INTEGER) WITHOUT ROWID; INSERT INTO Copy "
                    "SELECT * FROM MessageEntities; DROP TABLE MessageEntities; ALTER TABLE Copy "
                    "RENAME TO MessageEntities; CREATE INDEX MessageEntities_Contact ON "
                    "MessageEntities (ContactNumber, TimeStampUnixTime);\n";
        if (variant == Variant::noServerId)
            rows += "ALTER TABLE MessageEntities DROP COLUMN ServerId;\n";
        if (variant == Variant::rowidColumn)
            rows += "ALTER TABLE MessageEntities ADD COLUMN rowid TEXT;\n";
        if (variant == Variant::view)
            rows += "ALTER TABLE MessageEntities RENAME TO Messages; CREATE VIEW MessageEntities "
                    "AS SELECT * FROM Messages;\n";
        const bool index = below(2);
        if (!index)
            rows += "DROP INDEX MessageEntities_Contact;\n";
        return {rows, index};
    }

private:
    // Whole milliseconds as integers or as text, with many equal values; rarely NULL or a text
    // that sorts after every number.
    std::string stamp(bool badStamps) {
        const std::string value = std::to_string(1709283600000 + 60000 * below(40));
        switch (below(badStamps ? 12 : 10)) {
        case 0:
            return "'" + value + "'";
        case 1:
            return "' " + value + "'";
        case 10:
            return "NULL";
        case 11:
            return "'abc'";
        default:
            return value;
        }
    }

    std::mt19937 random_;
};

class LinearPlanOracle : public ::testing::TestWithParam<unsigned> {};

TEST_P(LinearPlanOracle, writesTheSamePagesAsSelectionsPerConversation) {
    for (const bool badStamps : {false, true}) {
        Generator generator(GetParam());
        const auto variant =
            static_cast<Variant>(GetParam() % static_cast<unsigned>(Variant::count));
        const Generated generated = generator.store(badStamps, variant, GetParam() % 8 ? 0 : 2200);
        test::StoreFolder store(generated.rows);
        test::writeFile(store.folder.path() / "Downloaded" / "s1" / "a.pdf", "pdf");
        test::writeFile(store.folder.path() / "Downloaded" / "s2" / "50%#?.txt", "text");
        test::writeFile(store.folder.path() / "Downloaded" / "b c.jpg", "jpeg");
        // Entries of every kind the attachment test tells apart.
        const fs::path s1 = store.folder.path() / "Downloaded" / "s1";
        fs::create_directories(s1 / "dir");
#ifndef _WIN32 // a symbolic link on Windows takes a privilege or developer mode
        fs::create_symlink(s1 / "a.pdf", s1 / "filelink");
        fs::create_directory_symlink(s1 / "dir", s1 / "dirlink");
        fs::create_symlink(s1 / "missing", s1 / "broken");
#endif

        const test::Outcome plain = test::exportWith(MessagePlan::rowByRow, store);
        const test::Outcome linear = test::exportWith(MessagePlan::linear, store);
        const test::Outcome again =
            test::exportWith(MessagePlan::linear, store); // the same connection

        SCOPED_TRACE(generated.rows);
        EXPECT_EQ(linear.error, plain.error);
        EXPECT_EQ(linear.pages, plain.pages);
        EXPECT_EQ(linear.steps, plain.steps);
        EXPECT_EQ(linear.counters, plain.counters);
        EXPECT_EQ(again.error, plain.error);
        EXPECT_EQ(again.pages, plain.pages);
    }
}

// A second run on the same connection finds the plan of the first still in TEMP and must
// renew it, while the run's conversation selection is reading.
TEST(LinearPlan, isMadeAgainOnTheSameConnection) {
    test::StoreFolder store("DROP INDEX MessageEntities_Contact;"
                            "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
                            "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime) "
                            "VALUES ('1', 1);");
    for (int run = 0; run < 2; ++run) {
        ConversationSelection conversations(store.connection);
        EXPECT_NE(LinearPlan::build(store.connection), nullptr) << "run " << run;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LinearPlanOracle, ::testing::Range(1u, 57u));

} // namespace
} // namespace palvo
