// The rows a run reads through the feed, on the feed's thread, against the rows it would have
// read walking each conversation's selection itself: the same rows, group sizes and errors, at
// the same calls; and a feed given up mid-conversation leaves the store free for the client.
#include "store/RowFeed.h"

#include "export/ExportRun.h"
#include "platform/Error.h"
#include "store/DatabaseError.h"
#include "store/LinearPlan.h"
#include "store/MessageRows.h"
#include "store/Selection.h"
#include "tests/fixtures/StoreFolder.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace palvo {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string> feedContacts = {"4790000001", "4790000002", "4790000003",
                                               "4790000004", "4790000005"};

// Conversation 1: five rows with every kind of value in the columns a page reads: NULL, integers
// beyond 32 bits, a real, blobs, texts that read as numbers (after blanks, with a sign, above 32
// bits) and ones that do not, an empty and a numeric group, a group of two. Conversation 2: 3,000
// rows, Ids 101 on in time order, a group of three in every ten rows. Conversation 3: three rows
// of a group, each above a batch's text. Conversation 4: no rows. Conversation 5: one row.
std::string feedStore() {
    return "INSERT INTO ConversationEntities (ContactNumber) VALUES ('4790000001'), "
           "('4790000002'), ('4790000003'), ('4790000004'), ('4790000005');"
           "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "AttachmentGroup, FileName, ServerId) VALUES "
           "(1, '4790000001', 1000, 4294967297, 'hei', NULL, NULL, ' 42'),"
           "(2, '4790000001', 1001, -4294967296, NULL, '', 2.75, '+3'),"
           "(3, '4790000001', 1002, '1ab', X'68690061', 7, 'c.txt', X'7331'),"
           "(4, '4790000001', 1003, ' -12 dager', 12345678901, 'g1', 'a.jpg', 's1'),"
           "(5, '4790000001', 1004, 1.5, 2.75, 'g1', 'b.jpg', 's1');"
           "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "AttachmentGroup, FileName, ServerId) "
           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 2999) "
           "SELECT 101 + i, '4790000002', 2000 + i, i % 2 + 4294967296 * (i % 3), "
           "CASE WHEN i % 7 = 0 THEN NULL ELSE 'melding ' || i END, "
           "CASE WHEN i % 10 < 3 THEN 'h' || (i / 10) END, "
           "CASE WHEN i % 10 < 3 THEN 'f' || i || '.jpg' END, "
           "CASE WHEN i % 10 < 3 THEN 's2' END FROM n;"
           "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "AttachmentGroup) SELECT 3101 + i, '4790000003', 5000 + i, 0, "
           "hex(zeroblob(150000)) || i, 'stor' FROM (SELECT 0 AS i UNION ALL SELECT 1 UNION ALL "
           "SELECT 2);"
           "INSERT INTO MessageEntities (Id, ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "ServerId) VALUES (3200, '4790000005', 6000, X'3132', char(9) || '9 dager', '.5');";
}

// The columns a page reads, which the linear plan's rows hold; one of them twice, in the other
// letter case the run reads it in.
const std::vector<std::string> columns = {"ContactNumber", "TimeStampUnixTime", "Direction",
                                          "Payload",       "AttachmentGroup",   "FileName",
                                          "Filename",      "ServerId"};

struct ReadRow {
    std::vector<std::pair<std::string, std::int32_t>> values; // by column: text and integer
    std::int64_t groupSize = -1;                              // -1: no group
    bool operator==(const ReadRow&) const = default;
};

// The rows read until the end or the first error, with the call that raised it.
struct Reading {
    std::vector<std::vector<ReadRow>> conversations;
    std::string error;
    bool operator==(const Reading&) const = default;
};

std::vector<std::size_t> rowCounts(const Reading& reading) {
    std::vector<std::size_t> counts;
    for (const auto& rows : reading.conversations)
        counts.push_back(rows.size());
    return counts;
}

// A failed comparison shows the shape of each reading, not megabytes of rows.
void PrintTo(const Reading& reading, std::ostream* out) {
    *out << "rows";
    for (const std::size_t count : rowCounts(reading))
        *out << " " << count;
    *out << ", error \"" << reading.error << "\"";
}

// The run's own reading before the feed: each conversation's selection walked on this thread,
// gone before the next contact's rows are asked for.
class DirectRows {
public:
    DirectRows(MessageRows& rows, std::vector<std::string> contactNumbers)
        : rows_(rows), contactNumbers_(std::move(contactNumbers)) {}

    void beginConversation() {
        selection_.reset();
        selection_ = rows_.messagesOf(contactNumbers_.at(next_++));
        started_ = false;
    }
    const ColumnReader* nextRow() {
        if (!selection_)
            return nullptr;
        if (started_)
            selection_->next();
        started_ = true;
        if (selection_->eof()) {
            selection_.reset();
            return nullptr;
        }
        return selection_.get();
    }
    std::int64_t groupSize(std::string_view attachmentGroup, std::string_view contactNumber) const {
        return rows_.groupSize(attachmentGroup, contactNumber);
    }

private:
    MessageRows& rows_;
    std::vector<std::string> contactNumbers_;
    std::size_t next_ = 0;
    std::unique_ptr<Selection> selection_;
    bool started_ = false;
};

// Every conversation read as the run reads it: each row's columns, and its group's size where
// it has a group. afterFirstRow holds the reading up once its first row is read.
template <typename Rows>
Reading readAll(Rows& rows, std::size_t conversations,
                const std::function<void()>& afterFirstRow = {}) {
    Reading reading;
    std::string call;
    try {
        for (std::size_t conversation = 0; conversation < conversations; ++conversation) {
            call = "beginConversation";
            rows.beginConversation();
            auto& read = reading.conversations.emplace_back();
            call = "nextRow";
            while (const ColumnReader* row = rows.nextRow()) {
                if (afterFirstRow && reading.conversations.size() == 1 && read.size() == 1)
                    afterFirstRow();
                ReadRow& readRow = read.emplace_back();
                for (const std::string& column : columns)
                    readRow.values.emplace_back(row->asText(column), row->asInteger(column));
                const std::string_view group = row->asTextView("AttachmentGroup");
                if (group.empty())
                    continue;
                call = "groupSize";
                readRow.groupSize = rows.groupSize(group, row->asTextView("ContactNumber"));
                call = "nextRow";
            }
        }
    } catch (const Error& error) {
        reading.error = call + ": " + error.what();
    }
    return reading;
}

Reading readThroughFeed(MessageRows& rows, const std::vector<std::string>& contacts = feedContacts,
                        const std::function<void()>& afterFirstRow = {}) {
    RowFeed feed(rows, contacts);
    return readAll(feed, contacts.size(), afterFirstRow);
}

Reading readDirectly(MessageRows& rows, const std::vector<std::string>& contacts = feedContacts) {
    DirectRows direct(rows, contacts);
    return readAll(direct, contacts.size());
}

TEST(RowFeed, handsOverEveryRowGroupSizeAndConversationEndAsTheSelectionsReadThem) {
    for (const MessagePlan plan : {MessagePlan::linear, MessagePlan::rowByRow}) {
        SCOPED_TRACE(plan == MessagePlan::linear ? "linear plan" : "row by row");
        test::StoreFolder store(feedStore());
        Reading fed;
        {
            const std::unique_ptr<MessageRows> rows = messageRowsOf(store.connection, plan);
            if (plan == MessagePlan::linear) {
                ASSERT_NE(dynamic_cast<LinearPlan*>(rows.get()), nullptr);
            }
            fed = readThroughFeed(*rows);
        }
        const Reading direct = readDirectly(*messageRowsOf(store.connection, plan));

        EXPECT_EQ(rowCounts(direct), (std::vector<std::size_t>{5, 3000, 3, 0, 1}));
        EXPECT_EQ(direct.error, "");
        EXPECT_EQ(fed, direct);
    }
}

TEST(RowFeed, answersAGroupSizeOnlyForTheCurrentRowsNames) {
    test::StoreFolder store(feedStore());
    const std::unique_ptr<MessageRows> rows = messageRowsOf(store.connection, MessagePlan::linear);
    RowFeed feed(*rows, feedContacts);
    std::vector<std::string> answers;
    const auto ask = [&](std::string_view group, std::string_view contact) {
        try {
            answers.push_back(std::to_string(feed.groupSize(group, contact)));
        } catch (const Error& error) {
            answers.emplace_back(error.what());
        }
    };

    feed.beginConversation();
    ask("g1", "4790000001");
    for (int row = 0; row < 4; ++row)
        feed.nextRow();
    ask("g1", "4790000001");
    ask("g2", "4790000001");
    ask("g1", "4790000002");
    feed.nextRow();
    ask("g1", "4790000001");
    feed.nextRow();
    ask("g1", "4790000001");

    const std::string refused = "A group's size was asked for another row than the current one";
    EXPECT_EQ(answers, (std::vector<std::string>{refused, "2", refused, refused, "2", refused}));
}

// What goes wrong, and where.
struct Faults {
    std::string stepFailsIn;        // the contact whose rows are read with a step that fails
    std::int64_t stepFailsAtId = 0; // at the row of this Id
    std::string groupFails;         // the group whose look-up fails
    std::string messagesFailFor;    // the contact whose rows cannot be asked for
};

// The linear plan's rows, with the faults put in.
class FaultingRows : public MessageRows {
public:
    FaultingRows(Connection& connection, Faults faults)
        : connection_(connection), rows_(messageRowsOf(connection, MessagePlan::linear)),
          faults_(std::move(faults)) {}

    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override {
        if (contactNumber == faults_.messagesFailFor)
            throw DatabaseError("no rows for " + contactNumber);
        if (contactNumber != faults_.stepFailsIn)
            return rows_->messagesOf(contactNumber);
        // The engine evaluates the column as it steps to each row, and fails at that one.
        return std::make_unique<Selection>(
            connection_,
            "SELECT *, json(CASE WHEN Id = " + std::to_string(faults_.stepFailsAtId) +
                " THEN 'x' ELSE '1' END) AS Fault FROM MessageEntities WHERE ContactNumber = ?1 "
                "ORDER BY TimeStampUnixTime",
            std::vector<std::string>{contactNumber});
    }
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) override {
        if (attachmentGroup == faults_.groupFails)
            throw DatabaseError("no size for " + std::string(attachmentGroup));
        return rows_->groupSize(attachmentGroup, contactNumber);
    }

private:
    Connection& connection_;
    std::unique_ptr<MessageRows> rows_;
    Faults faults_;
};

struct FaultCase {
    const char* name;
    Faults faults;
    std::vector<std::size_t> rowsRead; // by conversation begun
    std::string error;
};

void PrintTo(const FaultCase& fault, std::ostream* out) {
    *out << fault.name;
}

class RowFeedFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(RowFeedFaults, raiseAtTheCallWhereTheSelectionsMeetThemAfterEveryRowBefore) {
    const FaultCase& fault = GetParam();
    test::StoreFolder store(feedStore());
    Reading fed;
    {
        FaultingRows rows(store.connection, fault.faults);
        fed = readThroughFeed(rows);
    }
    FaultingRows rows(store.connection, fault.faults);
    const Reading direct = readDirectly(rows);

    EXPECT_EQ(rowCounts(direct), fault.rowsRead);
    EXPECT_EQ(direct.error, fault.error);
    EXPECT_EQ(fed, direct);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RowFeedFaults,
    testing::Values(
        FaultCase{"stepToTheFirstRow",
                  {"4790000002", 101, "", ""},
                  {5},
                  "beginConversation: malformed JSON"},
        FaultCase{
            "stepToTheSecondRow", {"4790000002", 102, "", ""}, {5, 1}, "nextRow: malformed JSON"},
        FaultCase{"stepBeyondTheFirstBatch",
                  {"4790000002", 1600, "", ""},
                  {5, 1499},
                  "nextRow: malformed JSON"},
        FaultCase{
            "stepToTheLastRow", {"4790000002", 3100, "", ""}, {5, 2999}, "nextRow: malformed JSON"},
        FaultCase{"groupLookUpBeyondTheFirstBatch",
                  {"", 0, "h150", ""},
                  {5, 1501},
                  "groupSize: no size for h150"},
        FaultCase{"groupLookUpOfTheFirstConversation",
                  {"", 0, "g1", ""},
                  {4},
                  "groupSize: no size for g1"},
        FaultCase{"messagesOfTheThirdContact",
                  {"", 0, "", "4790000003"},
                  {5, 3000},
                  "beginConversation: no rows for 4790000003"}),
    [](const testing::TestParamInfo<FaultCase>& param) { return std::string(param.param.name); });

struct ExportedRun {
    test::TempFolder output;
    std::vector<ExportStep> steps;
    std::string error;
};

void exportInto(ExportedRun& run, test::StoreFolder& store,
                std::function<std::unique_ptr<MessageRows>(Connection&)> rowsOf) {
    ExportSettings settings{test::utf8(store.folder.path()), test::utf8(run.output.path()),
                            test::fixedClock(),
                            [&run](ExportStep step) { run.steps.push_back(step); }};
    settings.rowsOf = std::move(rowsOf);
    ExportCounters counters;
    try {
        exportConversations(store.connection, settings, counters);
    } catch (const Error& error) {
        run.error = error.what();
    }
}

TEST(RowFeedRun, endsAtTheFailingStepWithThePagesBeforeItWholeAndNoneOfTheConversationInProgress) {
    test::StoreFolder store(feedStore());
    ExportedRun whole;
    exportInto(whole, store, {});
    ExportedRun failed;
    exportInto(failed, store, [](Connection& connection) {
        return std::make_unique<FaultingRows>(connection, Faults{"4790000002", 1600, "", ""});
    });

    std::vector<ExportStep> steps(5, ExportStep::messageRow);
    steps.push_back(ExportStep::conversation);
    steps.insert(steps.end(), 1499, ExportStep::messageRow);
    test::TempFolder pagesBefore;
    fs::copy_file(whole.output.path() / "Palvo-eksport" / "(4790000001) .htm",
                  pagesBefore.path() / "(4790000001) .htm");
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(failed.error, "malformed JSON");
    EXPECT_EQ(failed.steps, steps);
    EXPECT_EQ(test::folderSnapshot(failed.output.path() / "Palvo-eksport"),
              test::folderSnapshot(pagesBefore.path()));
}

// The plan's rows, each group's look-up counted on the reading thread and answered 1.
class CountedLookUps : public MessageRows {
public:
    CountedLookUps(Connection& connection, MessagePlan plan)
        : rows_(messageRowsOf(connection, plan)) {}

    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override {
        return rows_->messagesOf(contactNumber);
    }
    std::int64_t groupSize(std::string_view, std::string_view) override {
        ++lookUps_;
        return 1;
    }
    int lookUps() const { return lookUps_; }

private:
    std::unique_ptr<MessageRows> rows_;
    std::atomic<int> lookUps_{0};
};

// One conversation of 20,000 rows, each a group of its own: far more than the feed holds.
std::string largeConversation() {
    return "INSERT INTO ConversationEntities (ContactNumber) VALUES ('4790000009');"
           "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Payload, "
           "AttachmentGroup) WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
           "WHERE i < 19999) SELECT '4790000009', i, 'x', 'g' || i FROM n;";
}

// The first batch holds the conversation's beginning and a row less than the others: as many as
// the reader reads while the run still holds the first.
constexpr int rowsHeld = static_cast<int>(RowFeed::batchCount * RowFeed::batchEntries) - 1;

// Until the reader has read as many rows as the feed holds, and so waits for room.
void waitForFullFeed(const CountedLookUps& rows) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (rows.lookUps() < rowsHeld && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

const std::vector<std::string> largeContact = {"4790000009"};

TEST(RowFeed, handsOverAConversationFarLargerThanItHoldsWholeToARunThatFellBehind) {
    for (const MessagePlan plan : {MessagePlan::linear, MessagePlan::rowByRow}) {
        SCOPED_TRACE(plan == MessagePlan::linear ? "linear plan" : "row by row");
        test::StoreFolder store(largeConversation());
        Reading fed;
        {
            CountedLookUps rows(store.connection, plan);
            fed = readThroughFeed(rows, largeContact, [&rows] { waitForFullFeed(rows); });
        }
        CountedLookUps rows(store.connection, plan);
        const Reading direct = readDirectly(rows, largeContact);

        EXPECT_EQ(rowCounts(direct), std::vector<std::size_t>{20000});
        EXPECT_EQ(fed, direct);
    }
}

TEST(RowFeed, givenUpMidConversationLeavesTheStoreFreeForTheClientsCommitAndTheConnection) {
    for (const MessagePlan plan : {MessagePlan::linear, MessagePlan::rowByRow}) {
        SCOPED_TRACE(plan == MessagePlan::linear ? "linear plan" : "row by row");
        test::StoreFolder store(largeConversation());
        CountedLookUps rows(store.connection, plan);
        {
            RowFeed feed(rows, largeContact);
            feed.beginConversation();
            for (int row = 0; row < 3; ++row)
                ASSERT_NE(feed.nextRow(), nullptr);
            waitForFullFeed(rows);
        }
        test::FixtureStore client(store.folder / "PalvoKVX.db");

        EXPECT_EQ(rows.lookUps(), rowsHeld);
        EXPECT_NO_THROW(client.run("INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime) "
                                   "VALUES ('4790000009', 20000)"));
        Selection count(store.connection, "SELECT count(*) AS Messages FROM MessageEntities");
        EXPECT_EQ(count.asText("Messages"), "20001");
    }
}

} // namespace
} // namespace palvo
