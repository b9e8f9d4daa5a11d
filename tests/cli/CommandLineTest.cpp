// The arguments of palvo-export as the command reads them: the options taken, and the fault
// named for those it does not take.
#include "cli/CommandLine.h"

#include "tests/fixtures/CaseName.h"

#include <functional>
#include <gtest/gtest.h>

namespace palvo::cli {
namespace {

// One accepted command line. The arguments leave out the program's own name, so an empty list
// means a command called with none.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    // Changes only the fields that the arguments should alter, so a case need not repeat the
    // defaults.
    std::function<void(Options&)> expected; // applied to the defaults
};

class ParseArguments : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseArguments, takesTheOptions) {
    Options expected;
    GetParam().expected(expected);
    // Options are compared as a whole, so a case also fails when an option it does not mention
    // loses its default.
    EXPECT_EQ(parseArguments(GetParam().arguments), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Taken, ParseArguments,
    ::testing::Values(
        ParseCase{"none", {}, [](Options&) {}},
        ParseCase{
            "classicHandOver",
            {"--store", "a/PalvoKVX.db", "--output=ut", "--with-attachments", "--index", "--quiet"},
            [](Options& o) {
                // The store and the output folder cover both spellings of a value: as the next
                // argument, and after an equals sign in the same one.
                o.store = "a/PalvoKVX.db";
                o.output = "ut";
                o.withAttachments = o.index = o.quiet = true;
            }},
        ParseCase{"archiveWithItsDefaults", {"--archive"}, [](Options& o) { o.archive = true; }},
        ParseCase{"archiveWithEveryOptionOfItsOwn",
                  {"--part-size", "250", "--utc", "--conversation", "4790000001",
                   "--conversation=+47 900 00 002", "--since", "2024-02-29", "--until=2024-12-31",
                   "--no-search", "--archive"},
                  [](Options& o) {
                      // --archive comes last in this list. The options that depend on it are
                      // accepted before it, so whether they are allowed can be judged only once
                      // the whole list has been read.
                      o.archive = o.utc = true;
                      o.search = false;
                      o.partSize = 250;
                      // A repeated --conversation adds to the list in the order given, and the
                      // number keeps its plus sign and blanks as typed.
                      o.conversations = {"4790000001", "+47 900 00 002"};
                      // Dates stay text in the options. 29 February is a real day here because
                      // 2024 is a leap year.
                      o.since = "2024-02-29";
                      o.until = "2024-12-31";
                  }},
        ParseCase{"partSizeOfOneAndTheLargest",
                  {"--archive", "--part-size", "1", "--part-size=2147483647"},
                  [](Options& o) {
                      o.archive = true;
                      // Both ends of the range are accepted, and the later of the two values wins:
                      // 1 is read first, then replaced by 2147483647.
                      o.partSize = 2147483647;
                  }},
        ParseCase{"oneDaySinceAndUntil",
                  {"--archive", "--since", "2000-02-29", "--until", "2000-02-29"},
                  [](Options& o) {
                      o.archive = true;
                      // The same day at both ends is a valid range; only a start later than the
                      // end is refused. 2000 is a leap year despite being a century, as it divides
                      // by 400.
                      o.since = o.until = "2000-02-29";
                  }}),
    palvo::test::caseName);

struct FaultCase {
    const char* name;
    std::vector<std::string> arguments;
    // The text without the "palvo-export: " that the command prints before it on standard error.
    std::string message;
};

class ParseArgumentsFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(ParseArgumentsFault, namesTheFault) {
    try {
        parseArguments(GetParam().arguments);
        // Reached only when parsing throws nothing. Without it, a faulty command line that was
        // accepted would pass the test unnoticed.
        ADD_FAILURE() << "taken";
    } catch (const UsageError& error) {
        // The whole message is compared, so rewording a fault in the parser means changing its
        // case below.
        EXPECT_EQ(error.message, GetParam().message);
    }
}

// Several cases sit right beside an accepted value: 2147483648 is one above the largest part size,
// 2023-02-29 misses a leap year by one, and --since is one day after --until. Where two archive
// options are given without --archive, as with --since and --utc, the message names the first.
INSTANTIATE_TEST_SUITE_P(
    Refused, ParseArgumentsFault,
    ::testing::Values(
        FaultCase{"unknown", {"--colour"}, "unknown argument '--colour'"},
        FaultCase{"valueMissing", {"--archive", "--since"}, "--since needs a value"},
        FaultCase{"partSizeZero",
                  {"--archive", "--part-size", "0"},
                  "--part-size needs a whole number from 1 to 2147483647, not '0'"},
        FaultCase{"partSizeNegative",
                  {"--archive", "--part-size=-5"},
                  "--part-size needs a whole number from 1 to 2147483647, not '-5'"},
        FaultCase{"partSizeTooLarge",
                  {"--archive", "--part-size", "2147483648"},
                  "--part-size needs a whole number from 1 to 2147483647, not '2147483648'"},
        FaultCase{"partSizeNotANumber",
                  {"--archive", "--part-size", "12k"},
                  "--part-size needs a whole number from 1 to 2147483647, not '12k'"},
        FaultCase{"partSizeEmpty",
                  {"--archive", "--part-size="},
                  "--part-size needs a whole number from 1 to 2147483647, not ''"},
        FaultCase{"noSuchDay",
                  {"--archive", "--since", "2023-02-29"},
                  "--since needs a date YYYY-MM-DD, not '2023-02-29'"},
        FaultCase{"noSuchMonth",
                  {"--archive", "--until", "2024-13-01"},
                  "--until needs a date YYYY-MM-DD, not '2024-13-01'"},
        FaultCase{"dateWithoutLeadingZeros",
                  {"--archive", "--since", "2024-3-1"},
                  "--since needs a date YYYY-MM-DD, not '2024-3-1'"},
        FaultCase{"dateWithATime",
                  {"--archive", "--until", "2024-03-01T12:00"},
                  "--until needs a date YYYY-MM-DD, not '2024-03-01T12:00'"},
        FaultCase{"dateOtherwiseOrdered",
                  {"--archive", "--since", "01.03.2024"},
                  "--since needs a date YYYY-MM-DD, not '01.03.2024'"},
        FaultCase{"sinceAfterUntil",
                  {"--archive", "--since", "2024-03-02", "--until", "2024-03-01"},
                  "--since 2024-03-02 is after --until 2024-03-01"},
        FaultCase{"emptyConversation",
                  {"--archive", "--conversation="},
                  "--conversation needs a contact number"},
        FaultCase{"archiveOptionWithoutArchive",
                  {"--quiet", "--since", "2024-03-01", "--utc"},
                  "--since is only taken with --archive"},
        FaultCase{"defaultPartSizeWithoutArchive",
                  {"--part-size", "1000"},
                  "--part-size is only taken with --archive"},
        FaultCase{"conversationWithoutArchive",
                  {"--conversation", "1"},
                  "--conversation is only taken with --archive"},
        FaultCase{"withAttachmentsInTheArchive",
                  {"--archive", "--with-attachments"},
                  "--with-attachments is not taken with --archive, which always copies the "
                  "attachments"},
        FaultCase{"indexInTheArchive",
                  {"--index", "--archive"},
                  "--index is not taken with --archive, which has an overview of its own"}),
    palvo::test::caseName);

} // namespace
} // namespace palvo::cli
