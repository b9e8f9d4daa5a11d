// A click on Export as the form logic drives its window: the order of the status bar's writes
// and of the buttons, the pace of the refreshes, a store that fails to open, an error in the
// run and a click on Export inside a run.
#include "platform/Error.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/form/FakeFormView.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <iterator>

namespace palvo::test {
namespace {

using namespace std::chrono_literals;

// Kari has a text and an attachment still on the server; the second conversation has no
// number; Ola has one text, or a time stamp that is no number.
std::string storeRows(const char* olasTimeStamp = "1600000240000") {
    return std::string(R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName,
                                  ContactOrganization)
VALUES ('4790000001', 'Kari', 'Nordmann', 'Dalmund'),
       ('', 'Uten', 'Nummer', ''),
       ('4790000002', 'Ola', 'Hansen', 'Fjord');
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload,
                             AttachmentGroup, FileName, ServerId)
VALUES ('4790000001', 1600000000000, 0, 'Hei', NULL, NULL, NULL),
       ('4790000001', 1600000120000, 1, 'bilde', 'g1', 'a.jpg', 's1'),
       ('4790000002', ')sql") +
           olasTimeStamp + "', 0, 'Ha det', NULL, NULL, NULL);";
}

const char* const karisPage = "Kari Nordmann (4790000001) Dalmund.htm";
const char* const olasPage = "Ola Hansen (4790000002) Fjord.htm";

std::vector<std::string> countsShown(int conversations, int texts, int files, int onServer) {
    return {"panel 0: Samtaler: " + std::to_string(conversations),
            "panel 1: Meldinger: " + std::to_string(texts),
            "panel 2: Filer: " + std::to_string(files),
            "panel 3: Filer på server: " + std::to_string(onServer)};
}

std::vector<std::string> operator+(std::vector<std::string> first,
                                   const std::vector<std::string>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<std::string> locked{"Button_FindDB off", "Button_FindOutput off",
                                      "Button_Close off"};
const std::vector<std::string> unlocked{"Button_Close on", "Button_FindDB on",
                                        "Button_FindOutput on"};

// A user with the store in the application-data folder, and the form started on it.
class FormExport : public ::testing::Test {
protected:
    void start(const std::string& rows) {
        std::filesystem::create_directories(user.appDataClientFolder());
        FixtureStore(user.appDataStore()).run(rows);
        form = &user.start();
        form->clock = fixedClock();
        view().log.clear();
    }

    FakeFormView& view() { return user.view; }
    bool pageWritten(const char* name) const {
        return std::filesystem::exists(joined({user.documents(), "Palvo-eksport", name}));
    }
    long eventRounds() { return std::count(view().log.begin(), view().log.end(), "events"); }
    // The last writes of the log, leaving out the event rounds between them.
    std::vector<std::string> lastWrites(std::size_t count) {
        std::vector<std::string> writes;
        std::copy_if(view().log.begin(), view().log.end(), std::back_inserter(writes),
                     [](const std::string& line) { return line != "events"; });
        return {writes.end() - static_cast<std::ptrdiff_t>(std::min(count, writes.size())),
                writes.end()};
    }

    FormUser user;
    MainFormLogic* form = nullptr;
};

TEST_F(FormExport, showsTheOpenTheFirstStepAndTheLastCountsInOrder) {
    start(storeRows());
    // The clock stands still: only the first step is shown while the run goes on.
    form->Button_ExportClick();

    // The open's message is overwritten at once by the counts, still those before the run.
    const std::vector<std::string> expected =
        std::vector<std::string>{"panel 3: Klar!"} + countsShown(0, 0, 0, 0) + locked +
        countsShown(1, 1, 0, 0) + std::vector<std::string>{"events"} + countsShown(2, 2, 1, 1) +
        unlocked;
    EXPECT_EQ(view().log, expected);
    EXPECT_EQ(form->counters.countConv, 2);
    EXPECT_EQ(form->counters.countMsg, 2);
    EXPECT_EQ(form->counters.countFiles, 1);
    EXPECT_EQ(form->counters.countFilesServer, 1);
    EXPECT_TRUE(pageWritten(karisPage));
    EXPECT_TRUE(pageWritten(olasPage));
    EXPECT_FALSE(form->exportRunning());
}

TEST_F(FormExport, storeWithoutConversationsRefreshesNothingDuringTheRun) {
    start("");
    form->Button_ExportClick();

    EXPECT_EQ(view().log, std::vector<std::string>{"panel 3: Klar!"} + countsShown(0, 0, 0, 0) +
                              locked + unlocked);
    EXPECT_FALSE(std::filesystem::exists(joined({user.documents(), "Palvo-eksport"})));
}

struct PaceCase {
    const char* name;
    std::chrono::milliseconds tick; // how far the clock moves at every reading
};

class FormExportPace : public FormExport, public ::testing::WithParamInterface<PaceCase> {
protected:
    // One conversation of many texts, so that the pace has steps to leave out.
    void SetUp() override {
        std::string rows = "INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) "
                           "VALUES ('4790000001', 'Kari');";
        for (int i = 0; i < texts; ++i)
            rows += "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                    "Payload) VALUES ('4790000001', " +
                    std::to_string(1600000000000 + i * 1000) + ", 0, 'tekst');";
        start(rows);
    }

    static constexpr int texts = 30;
    static constexpr int steps = texts + 1; // every row, then the conversation
};

TEST_P(FormExportPace, refreshesAtMostEveryFifteenMillisecondsAndCatchesUp) {
    user.tick = GetParam().tick;
    form->Button_ExportClick();

    const long rounds = eventRounds();
    if (GetParam().tick == 0ms)
        EXPECT_EQ(rounds, 1);
    else if (GetParam().tick >= 15ms)
        EXPECT_EQ(rounds, steps);
    else
        EXPECT_TRUE(rounds > 1 && rounds < steps) << rounds;
    // However many steps were left out, the bar ends on the run's last counts.
    EXPECT_EQ(lastWrites(7), countsShown(1, texts, 0, 0) + unlocked);
    EXPECT_EQ(view().panels[1], "Meldinger: " + std::to_string(texts));
}

INSTANTIATE_TEST_SUITE_P(Ticks, FormExportPace,
                         ::testing::Values(PaceCase{"clockStandsStill", 0ms},
                                           PaceCase{"fiveMillisecondsPerReading", 5ms},
                                           PaceCase{"twentyMillisecondsPerReading", 20ms}),
                         palvo::test::caseName);

struct OpenFailureCase {
    const char* name;
    bool runFirst;
    bool deleteStore; // else a text file takes its place
    const char* message;
};

class FormExportOpenFailure : public FormExport,
                              public ::testing::WithParamInterface<OpenFailureCase> {};

TEST_P(FormExportOpenFailure, isShownReportedAndStartsNoRun) {
    const OpenFailureCase& c = GetParam();
    start(storeRows());
    if (c.runFirst)
        form->Button_ExportClick();
    std::filesystem::remove(user.appDataStore());
    if (!c.deleteStore)
        writeFile(user.appDataStore(), "Dette er ingen database.\n");
    const std::string before = folderSnapshot(user.root.path());
    view().log.clear();

    const std::string text = std::string("Exception raised with message") + c.message;
    try {
        form->Button_ExportClick();
        ADD_FAILURE() << "no error reported";
    } catch (const Error& error) {
        EXPECT_EQ(error.what(), text);
    }

    // The failure text, then the counts of the previous run; no button is touched.
    const std::vector<std::string> counts =
        c.runFirst ? countsShown(2, 2, 1, 1) : countsShown(0, 0, 0, 0);
    EXPECT_EQ(view().log, std::vector<std::string>{"panel 3: " + text} + counts);
    EXPECT_EQ(folderSnapshot(user.root.path()), before); // no store file was created

    // Once the store is back, the next click opens it and runs.
    std::filesystem::remove(user.appDataStore());
    FixtureStore(user.appDataStore()).run(storeRows());
    form->Button_ExportClick();
    EXPECT_EQ(view().panels[0], "Samtaler: 2");
    EXPECT_TRUE(pageWritten(olasPage));
}

std::vector<OpenFailureCase> openFailureCases() {
    return {
        OpenFailureCase{"notADatabaseFirstClick", false, false, "file is not a database"},
#ifndef _WIN32
        // After a run the connection stays open, and Windows neither removes nor replaces a file
        // that is open.
        OpenFailureCase{"notADatabaseAfterARun", true, false, "file is not a database"},
        OpenFailureCase{"storeDeletedAfterARun", true, true, "unable to open database file"},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Causes, FormExportOpenFailure, ::testing::ValuesIn(openFailureCases()),
                         palvo::test::caseName);

TEST_F(FormExport, runErrorLeavesWithTheButtonsFreedAndTheLastStepShown) {
    start(storeRows("abc"));
    try {
        form->Button_ExportClick();
        ADD_FAILURE() << "no error reported";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "'abc' is not a valid integer value");
        // Already freed when the error reaches the report; the bar caught up with the last
        // step, Kari's conversation, though Ola had been counted since.
        EXPECT_EQ(lastWrites(7), countsShown(1, 1, 1, 1) + unlocked);
        EXPECT_EQ(form->counters.countConv, 2);
        EXPECT_FALSE(form->exportRunning());
    }
    EXPECT_TRUE(pageWritten(karisPage));
    EXPECT_FALSE(pageWritten(olasPage));
}

TEST_F(FormExport, exportClickedDuringARunStartsNoSecondRun) {
    start(storeRows());
    user.tick = 20ms; // every step processes events
    bool clickedInside = false;
    view().duringEvents = [&] {
        if (clickedInside)
            return;
        clickedInside = true;
        EXPECT_TRUE(form->exportRunning());
        EXPECT_FALSE(view().isEnabled(FormButton::Button_Close));
        EXPECT_TRUE(view().isEnabled(FormButton::Button_Export));
        form->Button_ExportClick();
    };
    form->Button_ExportClick();

    // A nested run would have opened the store again, closing the outer run's selections under
    // it, and locked and freed the buttons a second time.
    ASSERT_TRUE(clickedInside);
    EXPECT_EQ(std::count(view().log.begin(), view().log.end(), "panel 3: Klar!"), 1);
    EXPECT_EQ(std::count(view().log.begin(), view().log.end(), "Button_Close on"), 1);
    EXPECT_EQ(lastWrites(7), countsShown(2, 2, 1, 1) + unlocked);
    EXPECT_TRUE(pageWritten(olasPage));
}

} // namespace
} // namespace palvo::test
