// Choosing the store file and the output folder through the two "Finn" buttons, with dialogs
// that answer from a script.
#include "tests/qtwindow/WindowTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <memory>

using namespace palvo;
using namespace palvo::test;

namespace {

const QString typedByHand = QStringLiteral("typed by hand");

struct Window {
    Window() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        dialogs = scripted.get();
        form = std::make_unique<TForm1>(std::move(scripted));
    }
    QLineEdit* edit(const char* name) const { return form->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }

    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TForm1> form;
};

} // namespace

class StoreChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void storeFileChoiceTakesTheFolder_data();
    void storeFileChoiceTakesTheFolder();
    void outputFolderChoice_data();
    void outputFolderChoice();
};

void StoreChoiceTest::storeFileChoiceTakesTheFolder_data() {
    QTest::addColumn<bool>("storeAtStart");
    QTest::addColumn<bool>("storeInChosenFolder");
    QTest::addColumn<QString>("answer");       // below the chosen folder
    QTest::addColumn<QString>("answerFolder"); // the folder part of the answer
    QTest::addColumn<bool>("found");

    // The form logic's tests take the other answers; these pass through the window's dialog
    // and its "/" separator, a cancelled second dialog included.
    QTest::newRow("a typed name where there is no store") << true << false << "typed.db"
                                                          << "" << false;
    QTest::newRow("a typed name in a missing folder") << true << false << "gone/PalvoKVX.db"
                                                      << "gone/" << false;
    QTest::newRow("a colon in the file name beside the store") << false << true << "old:copy.db"
                                                               << "" << true;
}

void StoreChoiceTest::storeFileChoiceTakesTheFolder() {
    QFETCH(bool, storeAtStart);
    QFETCH(bool, storeInChosenFolder);
    QFETCH(QString, answer);
    QFETCH(QString, answerFolder);
    QFETCH(bool, found);

    UserFolders user;
    if (storeAtStart)
        placeFile(user.appDataStore());
    const QString chosen = qtext(user.folder("chosen"));
    placeFile(chosen.toStdString() + "/notes.db");
    if (storeInChosenFolder)
        placeFile(chosen.toStdString() + "/PalvoKVX.db");
    Window window;
    TForm1& form = *window.form;

    // A run's counts are on the bar and something was typed into the box.
    form.counters = {1, 2, 3, 4};
    form.UpdateStatusbar();
    window.edit("EditDBname")->setText(typedByHand);
    const std::string startFolder = form.dbPath;

    const QString answerPath = chosen + QLatin1Char('/') + answer;
    window.dialogs->storeAnswers.push_back(answerPath);
    window.button("Button_FindDB")->click();

    QCOMPARE(window.dialogs->storeRequests.size(), std::size_t{1});
    const StoreFileDialogSettings& asked = window.dialogs->storeRequests.front();
    QCOMPARE(asked.initialFolder, qtext(startFolder));
    QCOMPARE(asked.fileName, QStringLiteral("PalvoKVX.db"));
    QCOMPARE(asked.title, QStringLiteral("Velg annen PalvoKVX database fil"));
    QCOMPARE(asked.filter, QStringLiteral("PalvoKVX database fil (*.db)"));
    QCOMPARE(window.dialogs->owners.front(), static_cast<QWidget*>(&form));

    const std::string expectedFolder = (chosen + QLatin1Char('/') + answerFolder).toStdString();
    const QString expectedName = found ? answerPath : QString();
    const auto checkOutcome = [&] {
        QCOMPARE(form.dbPath, expectedFolder);
        QCOMPARE(window.edit("EditDBname")->text(), expectedName);
        QCOMPARE(window.button("Button_Export")->isEnabled(), found);
        const StatusPanels& bar = statusBar(form);
        QCOMPARE(bar.panelText(3),
                 found ? QStringLiteral("Klar") : QStringLiteral("Finn database fil"));
        QCOMPARE(bar.panelText(0), QStringLiteral("Samtaler: 1"));
        QCOMPARE(bar.panelText(1), QStringLiteral("Meldinger: 2"));
        QCOMPARE(bar.panelText(2), QStringLiteral("Filer: 3"));
    };
    checkOutcome();
    if (QTest::currentTestFailed())
        return;

    // The next dialog starts in the folder taken; cancelling it leaves everything as it is.
    window.button("Button_FindDB")->click();
    QCOMPARE(window.dialogs->storeRequests.size(), std::size_t{2});
    QCOMPARE(window.dialogs->storeRequests.back().initialFolder, qtext(expectedFolder));
    checkOutcome();
    QCOMPARE(window.dialogs->unscriptedCalls, 1);
    QCOMPARE(form.outputPath, user.documents());
}

void StoreChoiceTest::outputFolderChoice_data() {
    QTest::addColumn<bool>("cancel"); // else an existing folder is chosen

    // An answer and none through the window's dialog; the form logic's tests take the others.
    QTest::newRow("Cancel") << true;
    QTest::newRow("an existing folder") << false;
}

void StoreChoiceTest::outputFolderChoice() {
    QFETCH(bool, cancel);

    UserFolders user;
    placeFile(user.appDataStore());
    const std::string previous = user.folder("previous output");
    const std::string chosenFolder = user.folder("chosen output");
    Window window;
    TForm1& form = *window.form;
    form.outputPath = previous;
    window.edit("EditOutput")->setText(typedByHand);

    window.dialogs->folderAnswers.push_back(cancel ? std::nullopt
                                                   : std::optional<QString>(qtext(chosenFolder)));
    window.button("Button_FindOutput")->click();

    QCOMPARE(window.dialogs->folderRequests.size(), std::size_t{1});
    QCOMPARE(window.dialogs->folderRequests.front().text, QStringLiteral("Select a Directory"));
    QCOMPARE(window.dialogs->folderRequests.front().startFolder, qtext(previous));
    QCOMPARE(window.dialogs->owners.front(), static_cast<QWidget*>(&form));

    const std::string expected = cancel ? previous : chosenFolder;
    QCOMPARE(form.outputPath, expected);
    QCOMPARE(window.edit("EditOutput")->text(), qtext(expected));
    // The output folder has no say in whether Export is possible.
    QVERIFY(window.button("Button_Export")->isEnabled());
    QCOMPARE(statusBar(form).panelText(3), QStringLiteral("Klar"));
}

QTEST_MAIN(StoreChoiceTest)
#include "StoreChoiceTest.moc"
