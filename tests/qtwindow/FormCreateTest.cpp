// What the main window finds at creation (caption, store folder, output folder, Export button,
// status message) and how the status bar shows the counters.
#include "tests/qtwindow/WindowTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace palvo;
using namespace palvo::test;

// Each test builds a TForm1 and compares its public fields and its child widgets, looked up by
// object name, with the expected values. Folders, environment variables and the store file have to
// be in place before the form is constructed, because the tests look at what the constructor left
// behind. Only the counter test acts on the finished form: it sets the counters and calls
// UpdateStatusbar itself. The metatype declared here lets ExportCounters travel as a column of
// that test's data table.
Q_DECLARE_METATYPE(palvo::ExportCounters)

class FormCreateTest : public QObject {
    Q_OBJECT

private slots:
    void findsTheStore_data();
    void findsTheStore();
    void appDataUnsetFallsBackToTheDataHome();
    void captionCarriesTheVersion();
    void outputFolderIsTheDocumentsFolder();
    void statusBarShowsDesignTextsUntilTheFirstRefresh();
    void refreshWritesEveryCounter_data();
    void refreshWritesEveryCounter();
};

void FormCreateTest::findsTheStore_data() {
    QTest::addColumn<bool>("inAppData"); // else only under HOMEPATH

    // The places come from the environment here; the form logic's tests take every other case
    // of where the store is.
    QTest::newRow("under APPDATA") << true;
    QTest::newRow("only under HOMEPATH") << false;
}

void FormCreateTest::findsTheStore() {
    QFETCH(bool, inAppData);

    // Declared before the form, so the form is destroyed first, while this object still exists.
    // The other tests keep the same order.
    UserFolders user;
    placeFile(inAppData ? user.appDataStore() : user.homeClientFolder() + "/PalvoKVX.db");

    TForm1 form;

    QCOMPARE(form.dbPath, inAppData ? user.appDataClientFolder() : user.homeClientFolder());
    // A store found only under HOMEPATH still sets the folder and enables Export, but the name box
    // stays empty; the full path is expected there only for the APPDATA row.
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditDBname"))->text(),
             inAppData ? qtext(user.appDataStore()) : QString());
    QVERIFY(form.findChild<QPushButton*>(QStringLiteral("Button_Export"))->isEnabled());
    QCOMPARE(statusBar(form).panelText(3), QStringLiteral("Klar"));
    QCOMPARE(form.counters.countConv, 0);
    QCOMPARE(form.counters.countMsg, 0);
    QCOMPARE(form.counters.countFiles, 0);
    QCOMPARE(form.counters.countFilesServer, 0);
}

void FormCreateTest::appDataUnsetFallsBackToTheDataHome() {
    UserFolders user;
    const std::string dataHome = user.folder("data");
    // The environment belongs to the whole process and has to be changed before the form is built,
    // since the form is expected to have found the store by the end of its constructor.
    qunsetenv("APPDATA");
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(dataHome));
    placeFile(dataHome + "/Dalmund/Palvo KVX/PalvoKVX.db");

    TForm1 form;

    QCOMPARE(form.dbPath, dataHome + "/Dalmund/Palvo KVX");
    QVERIFY(form.findChild<QPushButton*>(QStringLiteral("Button_Export"))->isEnabled());
}

void FormCreateTest::captionCarriesTheVersion() {
    UserFolders user;
    TForm1 form;
    QCOMPARE(form.windowTitle(), QStringLiteral("PalvoKVX for Windows eksport 1.0.0 (20)"));
}

void FormCreateTest::outputFolderIsTheDocumentsFolder() {
    UserFolders user;
    TForm1 form;
    QCOMPARE(form.outputPath, user.documents());
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditOutput"))->text(),
             qtext(user.documents()));
}

void FormCreateTest::statusBarShowsDesignTextsUntilTheFirstRefresh() {
    UserFolders user;
    // With a store in place the fourth panel reads "Klar". The counters are already 0 at this
    // point, yet the first three panels show bare words, without ": 0", because UpdateStatusbar
    // has not run.
    placeFile(user.appDataStore());
    TForm1 form;
    const StatusPanels& bar = statusBar(form);
    QCOMPARE(bar.panelText(0), QStringLiteral("Samtaler"));
    QCOMPARE(bar.panelText(1), QStringLiteral("Meldinger"));
    QCOMPARE(bar.panelText(2), QStringLiteral("Filer"));
    QCOMPARE(bar.panelText(3), QStringLiteral("Klar"));
}

void FormCreateTest::refreshWritesEveryCounter_data() {
    QTest::addColumn<ExportCounters>("counters");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("zeros") << ExportCounters{}
                           << QStringList{"Samtaler: 0", "Meldinger: 0", "Filer: 0",
                                          "Filer på server: 0"};
    QTest::newRow("mixed, one negative")
        << ExportCounters{3, 0, 12, -1}
        << QStringList{"Samtaler: 3", "Meldinger: 0", "Filer: 12", "Filer på server: -1"};
    // The lowest int is written as a subtraction because 2147483648 does not fit a 32-bit int, so
    // the minus sign would be applied to a wider type.
    QTest::newRow("extremes, no digit grouping")
        << ExportCounters{1234567, 2147483647, -2147483647 - 1, 1000}
        << QStringList{"Samtaler: 1234567", "Meldinger: 2147483647", "Filer: -2147483648",
                       "Filer på server: 1000"};
}

void FormCreateTest::refreshWritesEveryCounter() {
    QFETCH(ExportCounters, counters);
    QFETCH(QStringList, texts);

    UserFolders user;
    TForm1 form;
    form.counters = counters;
    // The refresh also replaces the status message in the fourth panel: the counters {3, 0, 12,
    // -1} end with "Filer på server: -1" there.
    form.UpdateStatusbar();

    const StatusPanels& bar = statusBar(form);
    QStringList shown;
    for (int i = 0; i < StatusPanels::panelCount; ++i)
        shown << bar.panelText(i);
    QCOMPARE(shown, texts);
}

// Supplies main() with an application object, which widgets need. The .moc include must follow
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(FormCreateTest)
#include "FormCreateTest.moc"
