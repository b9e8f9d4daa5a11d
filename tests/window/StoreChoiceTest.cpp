// Choosing the store file and the output folder through the two "Finn" buttons, with dialogs
// that answer from a script.
#include "tests/window/WindowTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>
#include <memory>

using namespace palvo;
using namespace palvo::test;

namespace {

// What the name box holds after the dialog: the path answered, the text it had before, or nothing.
enum class NameShown { Answer, Kept, Empty };
enum class FolderAnswer { Cancel, ExistingFolder, MissingPath, File };
// Documents is the fallback for an answer that is not an existing folder; Previous is the outcome
// of Cancel.
enum class OutputTaken { Previous, Chosen, Documents };

// Differs from every path the tests expect, so it shows whether the box was left alone or
// rewritten.
const QString typedByHand = QStringLiteral("typed by hand");

// The form owns the scripted dialogs; `dialogs` only observes them and is valid as long as the
// form lives.
struct Window {
    Window() {
        auto scripted = std::make_unique<ScriptedDialogs>();
        // Taken before the move, after which `scripted` is null.
        dialogs = scripted.get();
        form = std::make_unique<TForm1>(std::move(scripted));
    }
    QLineEdit* edit(const char* name) const { return form->findChild<QLineEdit*>(name); }
    QPushButton* button(const char* name) const { return form->findChild<QPushButton*>(name); }

    ScriptedDialogs* dialogs = nullptr;
    std::unique_ptr<TForm1> form;
};

} // namespace

Q_DECLARE_METATYPE(NameShown)
Q_DECLARE_METATYPE(FolderAnswer)
Q_DECLARE_METATYPE(OutputTaken)

class StoreChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void storeFileChoiceTakesTheFolder_data();
    void storeFileChoiceTakesTheFolder();
    void outputFolderChoice_data();
    void outputFolderChoice();
};

// The expected result depends on whether PalvoKVX.db lies in the folder finally taken, not on
// whether the answered file exists.
void StoreChoiceTest::storeFileChoiceTakesTheFolder_data() {
    QTest::addColumn<bool>("storeAtStart");
    QTest::addColumn<bool>("removeStoreFirst");
    QTest::addColumn<bool>("storeInChosenFolder");
    QTest::addColumn<QString>("answer");       // below the chosen folder; null: Cancel
    QTest::addColumn<QString>("answerFolder"); // the folder part of the answer
    QTest::addColumn<bool>("found");
    QTest::addColumn<NameShown>("nameShown");

    // A default-constructed QString is null, which the test reads as Cancel through
    // answer.isNull().
    const QString cancel;
    QTest::newRow("the store file") << false << false << true << "PalvoKVX.db"
                                    << "" << true << NameShown::Answer;
    // The box shows notes.db, the file answered, while Export is enabled because of PalvoKVX.db
    // beside it.
    QTest::newRow("another file beside the store") << false << false << true << "notes.db"
                                                   << "" << true << NameShown::Answer;
    QTest::newRow("a file where there is no store") << true << false << false << "notes.db"
                                                    << "" << false << NameShown::Empty;
    // No file typed.db is ever made: a name that exists nowhere still selects its folder.
    QTest::newRow("a typed name beside the store") << false << false << true << "typed.db"
                                                   << "" << true << NameShown::Answer;
    QTest::newRow("a typed name where there is no store") << true << false << false << "typed.db"
                                                          << "" << false << NameShown::Empty;
    // The missing folder is taken all the same: dbPath becomes <chosen>/gone/, no store is found
    // there and the box is emptied.
    QTest::newRow("a typed name in a missing folder")
        << true << false << false << "gone/PalvoKVX.db"
        << "gone/" << false << NameShown::Empty;
    // The folder still ends at the last slash; the colon belongs to the file name.
    QTest::newRow("a colon in the file name beside the store")
        << false << false << true << "old:copy.db"
        << "" << true << NameShown::Answer;
    QTest::newRow("Cancel, store present")
        << true << false << false << cancel << cancel << true << NameShown::Kept;
    // Cancel keeps the folder but not always the box: with no store there, the typed text is
    // cleared.
    QTest::newRow("Cancel, no store")
        << false << false << false << cancel << cancel << false << NameShown::Empty;
    // The store is there when the form is created and gone at the click, so Cancel must look at
    // the disk again instead of keeping the earlier result.
    QTest::newRow("Cancel after the store went away")
        << true << true << false << cancel << cancel << false << NameShown::Empty;
}

void StoreChoiceTest::storeFileChoiceTakesTheFolder() {
    QFETCH(bool, storeAtStart);
    QFETCH(bool, removeStoreFirst);
    QFETCH(bool, storeInChosenFolder);
    QFETCH(QString, answer);
    QFETCH(QString, answerFolder);
    QFETCH(bool, found);
    QFETCH(NameShown, nameShown);

    UserFolders user;
    if (storeAtStart)
        placeFile(user.appDataStore());
    const QString chosen = qtext(user.folder("chosen"));
    placeFile(chosen.toStdString() + "/notes.db");
    if (storeInChosenFolder)
        placeFile(chosen.toStdString() + "/PalvoKVX.db");
    // Built after the files are placed, because creation already looks for the store; the removal
    // below has to come after it.
    Window window;
    TForm1& form = *window.form;
    if (removeStoreFirst)
        std::filesystem::remove(user.appDataStore());

    // A run's counts are on the bar and something was typed into the box.
    form.counters = {1, 2, 3, 4};
    // Panel 3 now shows the server count, so finding a status message there later proves that the
    // click wrote it.
    form.UpdateStatusbar();
    window.edit("EditDBname")->setText(typedByHand);
    // Remembered before the click: it is both the folder the dialog should open in and the one
    // Cancel should keep.
    const std::string startFolder = form.dbPath;

    const QString answerPath = chosen + QLatin1Char('/') + answer;
    window.dialogs->storeAnswers.push_back(answer.isNull() ? std::nullopt
                                                           : std::optional<QString>(answerPath));
    window.button("Button_FindDB")->click();

    QCOMPARE(window.dialogs->storeRequests.size(), std::size_t{1});
    const StoreFileDialogSettings& asked = window.dialogs->storeRequests.front();
    QCOMPARE(asked.initialFolder, qtext(startFolder));
    QCOMPARE(asked.fileName, QStringLiteral("PalvoKVX.db"));
    QCOMPARE(asked.title, QStringLiteral("Velg annen PalvoKVX database fil"));
    QCOMPARE(asked.filter, QStringLiteral("PalvoKVX database fil (*.db)"));
    QCOMPARE(window.dialogs->owners.front(), static_cast<QWidget*>(&form));

    // The folder keeps its trailing slash: "PalvoKVX.db" gives <chosen>/ and "gone/PalvoKVX.db"
    // gives <chosen>/gone/. On Cancel the old folder stands unchanged.
    const std::string expectedFolder =
        answer.isNull() ? startFolder : (chosen + QLatin1Char('/') + answerFolder).toStdString();
    const QString expectedName = nameShown == NameShown::Answer ? answerPath
                                 : nameShown == NameShown::Kept ? typedByHand
                                                                : QString();
    const auto checkOutcome = [&] {
        QCOMPARE(form.dbPath, expectedFolder);
        QCOMPARE(window.edit("EditDBname")->text(), expectedName);
        QCOMPARE(window.button("Button_Export")->isEnabled(), found);
        const StatusPanels& bar = statusBar(form);
        QCOMPARE(bar.panelText(3),
                 found ? QStringLiteral("Klar") : QStringLiteral("Finn database fil"));
        // The three counters before the status panel must survive the choice: only panel 3 is
        // rewritten.
        QCOMPARE(bar.panelText(0), QStringLiteral("Samtaler: 1"));
        QCOMPARE(bar.panelText(1), QStringLiteral("Meldinger: 2"));
        QCOMPARE(bar.panelText(2), QStringLiteral("Filer: 3"));
    };
    checkOutcome();
    // A failing QCOMPARE returns only from the lambda, so the test itself has to stop here.
    if (QTest::currentTestFailed())
        return;

    // The next dialog starts in the folder taken; cancelling it leaves everything as it is.
    window.button("Button_FindDB")->click();
    QCOMPARE(window.dialogs->storeRequests.size(), std::size_t{2});
    // The comparison includes the trailing slash of a folder taken from an answer.
    QCOMPARE(window.dialogs->storeRequests.back().initialFolder, qtext(expectedFolder));
    checkOutcome();
    // The script held a single answer, so the second dialog is the one unscripted call.
    QCOMPARE(window.dialogs->unscriptedCalls, 1);
    // Choosing a store leaves the output folder alone.
    QCOMPARE(form.outputPath, user.documents());
}

void StoreChoiceTest::outputFolderChoice_data() {
    QTest::addColumn<FolderAnswer>("answer");
    QTest::addColumn<OutputTaken>("taken");

    QTest::newRow("Cancel") << FolderAnswer::Cancel << OutputTaken::Previous;
    QTest::newRow("an existing folder") << FolderAnswer::ExistingFolder << OutputTaken::Chosen;
    // A bad answer does not bring back the previous folder; it leads to Documents.
    QTest::newRow("a path that does not exist")
        << FolderAnswer::MissingPath << OutputTaken::Documents;
    QTest::newRow("a file, not a folder") << FolderAnswer::File << OutputTaken::Documents;
}

void StoreChoiceTest::outputFolderChoice() {
    QFETCH(FolderAnswer, answer);
    QFETCH(OutputTaken, taken);

    UserFolders user;
    placeFile(user.appDataStore());
    // Neither folder is Documents, so the three outcomes cannot be mistaken for one another.
    const std::string previous = user.folder("previous output");
    const std::string chosenFolder = user.folder("chosen output");
    // The file lies inside an existing folder, so the File row also shows that its parent is not
    // taken in its place.
    const std::string aFile = chosenFolder + "/page.htm";
    placeFile(aFile);
    Window window;
    TForm1& form = *window.form;
    form.outputPath = previous;
    // The box and outputPath now disagree, which shows below which of them the dialog starts from.
    window.edit("EditOutput")->setText(typedByHand);

    switch (answer) {
    case FolderAnswer::Cancel:
        window.dialogs->folderAnswers.push_back(std::nullopt);
        break;
    case FolderAnswer::ExistingFolder:
        window.dialogs->folderAnswers.push_back(qtext(chosenFolder));
        break;
    case FolderAnswer::MissingPath:
        window.dialogs->folderAnswers.push_back(qtext(chosenFolder + "/gone"));
        break;
    case FolderAnswer::File:
        window.dialogs->folderAnswers.push_back(qtext(aFile));
        break;
    }
    window.button("Button_FindOutput")->click();

    QCOMPARE(window.dialogs->folderRequests.size(), std::size_t{1});
    QCOMPARE(window.dialogs->folderRequests.front().text, QStringLiteral("Select a Directory"));
    // The dialog starts from outputPath, not from the text typed into the box.
    QCOMPARE(window.dialogs->folderRequests.front().startFolder, qtext(previous));
    QCOMPARE(window.dialogs->owners.front(), static_cast<QWidget*>(&form));

    const std::string expected = taken == OutputTaken::Previous ? previous
                                 : taken == OutputTaken::Chosen ? chosenFolder
                                                                : user.documents();
    QCOMPARE(form.outputPath, expected);
    // Even Cancel rewrites this box: the typed text gives way to the previous path, unlike the
    // store's box, which keeps it while a store is found.
    QCOMPARE(window.edit("EditOutput")->text(), qtext(expected));
    // The output folder has no say in whether Export is possible.
    QVERIFY(window.button("Button_Export")->isEnabled());
    QCOMPARE(statusBar(form).panelText(3), QStringLiteral("Klar"));
}

QTEST_MAIN(StoreChoiceTest)
#include "StoreChoiceTest.moc"
