// A click on Export as the window sees it: the run over a small store, the counters and the
// status bar, the buttons while its events are processed, and a run's error in the error box.
// The form logic's tests take the rules of a click inside a run and of a store that fails to
// open.
#include "qtwindow/ErrorReport.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/qtwindow/WindowTestSupport.h"

#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

using namespace palvo;
using namespace palvo::test;
namespace fs = std::filesystem;

namespace {

// Two conversations with a contact number and one without. Kari has two texts, an attachment
// still on the server and a downloaded one; Ola has one text, or a time stamp that is no
// number.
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
       ('4790000001', 1600000060000, 1, 'Hei selv', NULL, NULL, NULL),
       ('4790000001', 1600000120000, 1, 'bilde', 'g1', 'a.jpg', 's1'),
       ('4790000001', 1600000180000, 0, 'dokument', 'g2', 'b.pdf', 's2'),
       ('4790000002', )sql") +
           "'" + olasTimeStamp + "', 0, 'Ha det', NULL, NULL, NULL);";
}

const char* const karisPage = "Kari Nordmann (4790000001) Dalmund.htm";
const char* const olasPage = "Ola Hansen (4790000002) Fjord.htm";

void buildStoreIn(const std::string& folder, const std::string& rows) {
    fs::create_directories(folder);
    test::FixtureStore(folder + "/PalvoKVX.db").run(rows);
    test::writeFile(folder + "/Downloaded/s2/b.pdf", "%PDF");
}

void buildStore(const UserFolders& user, const std::string& rows) {
    buildStoreIn(user.appDataClientFolder(), rows);
}

// Every entry of the export folder, sorted.
QStringList exportedFiles(const UserFolders& user) {
    QStringList names;
    const fs::path folder = user.documents() + "/Palvo-eksport";
    if (!fs::exists(folder))
        return names;
    for (const auto& entry : fs::directory_iterator(folder))
        names << qtext(entry.path().filename().string());
    names.sort();
    return names;
}

QStringList panelTexts(TForm1& form) {
    QStringList texts;
    for (int i = 0; i < StatusPanels::panelCount; ++i)
        texts << statusBar(form).panelText(i);
    return texts;
}

struct ButtonStates {
    bool findDB = false;
    bool findOutput = false;
    bool close = false;
    bool exportButton = false;
};

ButtonStates buttonStates(TForm1& form) {
    const auto enabled = [&form](const char* name) {
        return form.findChild<QPushButton*>(QLatin1String(name))->isEnabled();
    };
    return {enabled("Button_FindDB"), enabled("Button_FindOutput"), enabled("Button_Close"),
            enabled("Button_Export")};
}

QPushButton* exportButton(TForm1& form) {
    return form.findChild<QPushButton*>(QStringLiteral("Button_Export"));
}

const QStringList countsOfTheFixture{"Samtaler: 2", "Meldinger: 3", "Filer: 2",
                                     "Filer på server: 1"};

} // namespace

class ExportWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportWritesPagesAndCounts();
    void exportReadsTheStoreOfTheChosenFolder();
    void buttonsAreLockedWhileTheRunGoesOn();
    void runErrorIsReportedWithTheButtonsFreed();

private:
    QStringList reported_;
};

void ExportWindowTest::init() {
    reported_.clear();
    setErrorPresenter([this](const QString& text) { reported_ << text; });
}

void ExportWindowTest::cleanup() {
    setErrorPresenter({});
}

void ExportWindowTest::exportWritesPagesAndCounts() {
    UserFolders user;
    buildStore(user, storeRows());
    TForm1 form;
    form.clock = test::fixedClock();

    exportButton(form)->click();

    QCOMPARE(reported_, QStringList{});
    QCOMPARE(form.counters.countConv, 2);
    QCOMPARE(form.counters.countMsg, 3);
    QCOMPARE(form.counters.countFiles, 2);
    QCOMPARE(form.counters.countFilesServer, 1);
    QCOMPARE(panelTexts(form), countsOfTheFixture);
    QCOMPARE(exportedFiles(user), (QStringList{karisPage, olasPage}));

    // A second run starts its counts afresh and replaces the pages of the first.
    exportButton(form)->click();
    QCOMPARE(reported_, QStringList{});
    QCOMPARE(panelTexts(form), countsOfTheFixture);
    QCOMPARE(exportedFiles(user), (QStringList{karisPage, olasPage}));
}

void ExportWindowTest::exportReadsTheStoreOfTheChosenFolder() {
    UserFolders user;
    const std::string elsewhere = user.folder("elsewhere");
    buildStoreIn(elsewhere, storeRows());
    test::writeFile(elsewhere + "/notes.db", "no store, and not read");
    auto dialogs = std::make_unique<ScriptedDialogs>();
    dialogs->storeAnswers.push_back(qtext(elsewhere + "/notes.db"));
    TForm1 form(std::move(dialogs));
    form.clock = test::fixedClock();
    QVERIFY(!exportButton(form)->isEnabled());

    form.findChild<QPushButton*>(QStringLiteral("Button_FindDB"))->click();
    QCOMPARE(form.dbPath, elsewhere + '/');
    exportButton(form)->click();

    // The store beside the chosen file is read, through the doubled separator; the download
    // beside it is found the same way.
    QCOMPARE(reported_, QStringList{});
    QCOMPARE(panelTexts(form), countsOfTheFixture);
    QCOMPARE(exportedFiles(user), (QStringList{karisPage, olasPage}));
}

void ExportWindowTest::buttonsAreLockedWhileTheRunGoesOn() {
    UserFolders user;
    buildStore(user, storeRows());
    TForm1 form;
    form.clock = test::fixedClock();

    // Fires at the run's first processing of pending events.
    std::optional<ButtonStates> during;
    QStringList panelsDuring;
    QTimer::singleShot(0, &form, [&] {
        during = buttonStates(form);
        panelsDuring = panelTexts(form);
    });
    exportButton(form)->click();

    QVERIFY(during.has_value());
    QVERIFY(!during->findDB);
    QVERIFY(!during->findOutput);
    QVERIFY(!during->close);
    QVERIFY(during->exportButton);
    // The bar was refreshed within Kari's conversation, the first one.
    QCOMPARE(panelsDuring.value(0), QStringLiteral("Samtaler: 1"));

    const ButtonStates after = buttonStates(form);
    QVERIFY(after.findDB && after.findOutput && after.close && after.exportButton);
}

void ExportWindowTest::runErrorIsReportedWithTheButtonsFreed() {
    UserFolders user;
    buildStore(user, storeRows("abc"));
    TForm1 form;
    form.clock = test::fixedClock();

    std::optional<ButtonStates> whenReported;
    setErrorPresenter([&](const QString& text) {
        reported_ << text;
        whenReported = buttonStates(form);
    });
    exportButton(form)->click();

    QCOMPARE(reported_, QStringList{"'abc' is not a valid integer value."});
    QVERIFY(whenReported.has_value());
    QVERIFY(whenReported->findDB && whenReported->findOutput && whenReported->close);
    const ButtonStates after = buttonStates(form);
    QVERIFY(after.findDB && after.findOutput && after.close && after.exportButton);
    // Kari's page was done before Ola's row failed; nothing of Ola's page is left.
    QCOMPARE(exportedFiles(user), QStringList{karisPage});
}

QTEST_MAIN(ExportWindowTest)
#include "ExportWindowTest.moc"
