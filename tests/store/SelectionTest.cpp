// How the columns of a selection's row read: found by name without regard to ASCII case, as text
// or as integer, and what a missing column gives.
#include "store/Connection.h"
#include "store/MessageStore.h"
#include "tests/fixtures/CaseName.h"
#include "tests/store/StoreTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using palvo::Connection;
using palvo::MessageSelection;
using palvo::test::clientSchema;
using palvo::test::databaseErrorOf;
using palvo::test::FixtureStore;
using palvo::test::storeName;
using palvo::test::TempFolder;

// The client's schema with one piece of a table definition replaced.
std::string clientSchemaWith(const std::string& from, const std::string& to) {
    std::string schema = clientSchema;
    // Only the first occurrence is replaced, so the piece must be long enough to be unique or to
    // come first in the schema.
    const std::size_t at = schema.find(from);
    // Without this check a later change to the client's schema could leave a test running on the
    // unaltered tables and passing for the wrong reason.
    if (at == std::string::npos)
        throw std::logic_error("not in the client schema: " + from);
    return schema.replace(at, from.size(), to);
}

// A store with one message row of contact 4711 whose given column holds the given SQL value,
// and our connection open on it.
class OneMessageStore {
public:
    // The column and the value are spliced into the statement, so the value is an SQL expression
    // and a text needs its own quotes, as in "'photo.jpg'".
    OneMessageStore(const std::string& column, const std::string& sqlValue,
                    const std::string& schema = clientSchema)
        : client_(folder_ / storeName, schema) {
        client_.run(
            "INSERT INTO MessageEntities (ContactNumber, Payload) VALUES ('4711', 'hello')");
        // Needs no WHERE, as the store has just this one row. Payload keeps 'hello' unless it is
        // the column being set, and the test for missing columns reads that text back.
        client_.run("UPDATE MessageEntities SET " + column + " = " + sqlValue);
        connection_.open(folder_ / storeName);
    }

    Connection& connection() { return connection_; }

private:
    // Declared in the order of use: the store is created in the folder, and on destruction the
    // connection goes before the store and the folder.
    TempFolder folder_;
    FixtureStore client_;
    Connection connection_;
};

struct TextCase {
    const char* name;
    const char* column;
    const char* sqlValue;
    // A std::string rather than a C string, because one expected text contains a NUL and a C
    // string would end there.
    std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class TextRead : public testing::TestWithParam<TextCase> {};

TEST_P(TextRead, readsAsDecimalDigitsOrExactlyAsStored) {
    const TextCase& c = GetParam();
    OneMessageStore store(c.column, c.sqlValue);
    MessageSelection messages(store.connection(), "4711");

    // An assertion, not an expectation: without a row the read below would have nothing to stand
    // on.
    ASSERT_FALSE(messages.eof());
    EXPECT_EQ(messages.asText(c.column), c.expected);
}

// Integers come back as plain digits over the full 64-bit range, and texts byte for byte: blanks,
// line breaks and leading zeros stay. The bytes 61 00 62 0A are "a", NUL, "b" and a line feed, so
// the expected text is given with its length of 4 to keep what follows the NUL.
INSTANTIATE_TEST_SUITE_P(
    Values, TextRead,
    testing::Values(
        TextCase{"nullInIntegerColumn", "TimeStampUnixTime", "NULL", ""},
        TextCase{"nullInTextColumn", "ServerId", "NULL", ""},
        TextCase{"zero", "TimeStampUnixTime", "0", "0"},
        TextCase{"millisecondTimestamp", "TimeStampUnixTime", "1700000000123", "1700000000123"},
        TextCase{"negativeInteger", "TimeStampUnixTime", "-42", "-42"},
        TextCase{"smallestInteger", "TimeStampUnixTime", "-9223372036854775808",
                 "-9223372036854775808"},
        TextCase{"largestInteger", "Direction", "9223372036854775807", "9223372036854775807"},
        TextCase{"lineBreaks", "Payload", "'one' || char(10) || 'two' || char(13, 10) || 'three'",
                 "one\ntwo\r\nthree"},
        TextCase{"trailingBlanks", "Payload", "'text   '", "text   "},
        TextCase{"leadingBlanksAndTab", "Payload", "'  ' || char(9) || 'text'", "  \ttext"},
        TextCase{"onlyBlanks", "Payload", "'   '", "   "},
        TextCase{"emptyText", "Payload", "''", ""},
        TextCase{"digitsWithLeadingZeros", "ServerId", "'0047'", "0047"},
        TextCase{"nonAscii", "Payload", "'Blåbærsyltetøy «god» – 😀'", "Blåbærsyltetøy «god» – 😀"},
        TextCase{"markupCharacters", "Payload", "'<b>&amp; \"x\"</b>'", "<b>&amp; \"x\"</b>"},
        TextCase{"embeddedNul", "Payload", "CAST(X'6100620A' AS TEXT)", std::string("a\0b\n", 4)}),
    palvo::test::caseName);

struct IntegerCase {
    const char* name;
    const char* sqlValue;
    std::int32_t expected;
};

void PrintTo(const IntegerCase& c, std::ostream* out) {
    *out << c.name;
}

class IntegerRead : public testing::TestWithParam<IntegerCase> {};

// The value is cut to 32 bits, not clamped and not refused. 4294967297 is 2^32 + 1 and reads as 1;
// 2147483648 has only the top bit of the 32 set and reads as INT32_MIN.
TEST_P(IntegerRead, readsLowest32BitsAsSignedValue) {
    const IntegerCase& c = GetParam();
    OneMessageStore store("Direction", c.sqlValue);
    MessageSelection messages(store.connection(), "4711");

    ASSERT_FALSE(messages.eof());
    EXPECT_EQ(messages.asInteger("Direction"), c.expected);
}

// The outermost 64-bit values show the cut best: the largest has all of its low 32 bits set and
// reads as -1, the smallest has none set and reads as 0. NULL also reads as 0, so asInteger alone
// cannot tell the two apart.
INSTANTIATE_TEST_SUITE_P(Values, IntegerRead,
                         testing::Values(IntegerCase{"null", "NULL", 0},
                                         IntegerCase{"zero", "0", 0}, IntegerCase{"one", "1", 1},
                                         IntegerCase{"two", "2", 2},
                                         IntegerCase{"minusOne", "-1", -1},
                                         IntegerCase{"largest32Bit", "2147483647", 2147483647},
                                         IntegerCase{"twoToThe31", "2147483648", INT32_MIN},
                                         IntegerCase{"twoToThe32MinusOne", "4294967295", -1},
                                         IntegerCase{"twoToThe32", "4294967296", 0},
                                         IntegerCase{"twoToThe32PlusOne", "4294967297", 1},
                                         IntegerCase{"minusTwoToThe32MinusOne", "-4294967297", -1},
                                         IntegerCase{"largest64Bit", "9223372036854775807", -1},
                                         IntegerCase{"smallest64Bit", "-9223372036854775808", 0}),
                         palvo::test::caseName);

// The file name column as the client spells it, and as a store spelt only in capitals has it.
enum class FileNameSpelling { Client, Capitals };

void PrintTo(FileNameSpelling spelling, std::ostream* out) {
    *out << (spelling == FileNameSpelling::Client ? "client" : "capitals");
}

// Each spelling of the stored column is combined with each spelling asked for, so neither side can
// depend on the client's own spelling.
class ColumnLookup : public testing::TestWithParam<std::tuple<FileNameSpelling, std::string>> {};

TEST_P(ColumnLookup, findsColumnWithoutRegardToAsciiCase) {
    const auto [spelling, askedName] = GetParam();
    const std::string schema = spelling == FileNameSpelling::Client
                                   ? std::string(clientSchema)
                                   : clientSchemaWith("FileName TEXT", "FILENAME TEXT");
    // The store is filled under the name "FileName" for both schemas; this works because SQL
    // column names ignore ASCII case in the engine too.
    OneMessageStore store("FileName", "'photo.jpg'", schema);
    MessageSelection messages(store.connection(), "4711");

    ASSERT_FALSE(messages.eof());
    EXPECT_EQ(messages.asText(askedName), "photo.jpg");
}

INSTANTIATE_TEST_SUITE_P(
    Names, ColumnLookup,
    testing::Combine(testing::Values(FileNameSpelling::Client, FileNameSpelling::Capitals),
                     testing::Values<std::string>("FileName", "Filename", "FILENAME", "filename",
                                                  "fILEnAME")),
    [](const testing::TestParamInfo<ColumnLookup::ParamType>& test) {
        // GoogleTest accepts only letters, digits and underscores in these names and wants them
        // unique, hence "capitals_filename". The asked names differ in case alone, which is enough
        // to keep them apart.
        return std::string(std::get<0>(test.param) == FileNameSpelling::Client ? "client"
                                                                               : "capitals") +
               "_" + std::get<1>(test.param);
    });

struct MissingCase {
    const char* name;
    const char* askedName;
    // Selects the reader, asInteger or asText, so that both are shown to fail with the same
    // message.
    bool asInteger;
    const char* expected;
};

void PrintTo(const MissingCase& c, std::ostream* out) {
    *out << c.name;
}

class MissingColumn : public testing::TestWithParam<MissingCase> {};

// A store without the ServerId column: the selection opens and reads its other columns; only the
// read of a missing name fails, naming it as it was asked.
TEST_P(MissingColumn, failsOnlyAtTheReadNamingTheColumnAsAsked) {
    const MissingCase& c = GetParam();
    // The replaced piece includes the comma, so the table definition stays valid SQL once the
    // column is gone.
    OneMessageStore store("FileName", "'photo.jpg'", clientSchemaWith("ServerId TEXT,", ""));
    MessageSelection messages(store.connection(), "4711");
    // Shows that the selection opened and stands on its row, so the failure below comes from the
    // missing name alone.
    ASSERT_EQ(messages.asText("FileName"), "photo.jpg");

    EXPECT_EQ(databaseErrorOf([&] {
                  if (c.asInteger)
                      messages.asInteger(c.askedName);
                  else
                      messages.asText(c.askedName);
              }),
              c.expected);
    // The failed read must leave the selection on its row, with the other columns still readable.
    EXPECT_EQ(messages.asText("Payload"), "hello");
}

// "File" and "File Name" make sure that a name matches as a whole: neither a prefix of FileName
// nor a variant with a blank finds it.
INSTANTIATE_TEST_SUITE_P(
    Names, MissingColumn,
    testing::Values(MissingCase{"serverId", "ServerId", false, "Field 'ServerId' not found"},
                    MissingCase{"otherCase", "serverID", false, "Field 'serverID' not found"},
                    MissingCase{"asInteger", "ServerId", true, "Field 'ServerId' not found"},
                    MissingCase{"prefixOfColumn", "File", false, "Field 'File' not found"},
                    MissingCase{"withBlank", "File Name", false, "Field 'File Name' not found"}),
    palvo::test::caseName);

TEST(RowCount, countsAllRowsWhereverTheSelectionStands) {
    TempFolder folder;
    FixtureStore client(folder / storeName);
    client.run("INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime) VALUES "
               "('4711', 1), ('4711', 2), ('4711', 3), ('4722', 4)");
    Connection connection;
    connection.open(folder / storeName);
    MessageSelection messages(connection, "4711");

    // One count is taken before the loop, one on each of the three rows and one at the end, which
    // makes five. If rowCount() moved the selection, the loop would see a different number of rows
    // and the list would change its length.
    std::vector<std::int64_t> counts{messages.rowCount()};
    for (; !messages.eof(); messages.next())
        counts.push_back(messages.rowCount());
    counts.push_back(messages.rowCount());

    // The row of contact 4722 lies outside the selection, so the count is 3 and not 4.
    EXPECT_EQ(counts, (std::vector<std::int64_t>{3, 3, 3, 3, 3}));
}

} // namespace
