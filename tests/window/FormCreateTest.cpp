// What the main window finds at creation (caption, store folder, output folder, Export button,
// status message) and how the status bar shows the counters.
#include "tests/window/WindowTestSupport.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

using namespace palvo;
using namespace palvo::test;

namespace {

// In the two FolderInAppData cases a directory bears the store file's own name, so a check for
// mere existence would be fooled.
enum class Place { None, AppData, HomePath, FolderInAppData, FolderInAppDataStoreInHomePath };

} // namespace

// The macro specialises a template of Qt's global namespace, so it stands outside the unnamed one.
// It lets the type pass through addColumn and QFETCH.
Q_DECLARE_METATYPE(Place)
Q_DECLARE_METATYPE(palvo::ExportCounters)

class FormCreateTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the one of the same name plus _data and runs it once for each row.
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
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("nameShown");
    QTest::addColumn<bool>("dbPathUnderAppData");

    QTest::newRow("under APPDATA") << Place::AppData << true << true << true;
    // A store under HOMEPATH enables Export, yet the name box stays empty; hence found and
    // nameShown are separate columns.
    QTest::newRow("only under HOMEPATH") << Place::HomePath << true << false << false;
    QTest::newRow("nowhere") << Place::None << false << false << false;
    QTest::newRow("a folder of the store's name")
        << Place::FolderInAppData << false << false << false;
    // The directory under APPDATA must not end the search: the real file under HOMEPATH still
    // counts.
    QTest::newRow("a folder under APPDATA, the store under HOMEPATH")
        << Place::FolderInAppDataStoreInHomePath << true << false << false;
}

void FormCreateTest::findsTheStore() {
    QFETCH(Place, place);
    QFETCH(bool, found);
    QFETCH(bool, nameShown);
    QFETCH(bool, dbPathUnderAppData);

    UserFolders user;
    const std::string homeStore = user.homeClientFolder() + "/PalvoKVX.db";
    switch (place) {
    case Place::None:
        break;
    case Place::AppData:
        placeFile(user.appDataStore());
        break;
    case Place::HomePath:
        placeFile(homeStore);
        break;
    case Place::FolderInAppData:
        std::filesystem::create_directories(user.appDataStore());
        break;
    case Place::FolderInAppDataStoreInHomePath:
        std::filesystem::create_directories(user.appDataStore());
        placeFile(homeStore);
        break;
    }

    // The form looks for the store while it is constructed, so the files have to be in place by
    // now.
    TForm1 form;

    // The home folder is expected even when no store exists: the "nowhere" row ends with dbPath
    // there and Export disabled.
    const std::string expectedFolder =
        dbPathUnderAppData ? user.appDataClientFolder() : user.homeClientFolder();
    QCOMPARE(form.dbPath, expectedFolder);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditDBname"))->text(),
             nameShown ? qtext(user.appDataStore()) : QString());
    QCOMPARE(form.findChild<QPushButton*>(QStringLiteral("Button_Export"))->isEnabled(), found);
    QCOMPARE(statusBar(form).panelText(3),
             found ? QStringLiteral("Klar") : QStringLiteral("Finn database fil"));
    QCOMPARE(form.counters.countConv, 0);
    QCOMPARE(form.counters.countMsg, 0);
    QCOMPARE(form.counters.countFiles, 0);
    QCOMPARE(form.counters.countFilesServer, 0);
}

void FormCreateTest::appDataUnsetFallsBackToTheDataHome() {
    UserFolders user;
    const std::string dataHome = user.folder("data");
    // The environment is changed after UserFolders and before the form, which reads it at
    // construction.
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
    // With a store in place panel 3 reads "Klar"; without one it would read "Finn database fil",
    // as findsTheStore checks.
    placeFile(user.appDataStore());
    TForm1 form;
    const StatusPanels& bar = statusBar(form);
    QCOMPARE(bar.panelText(0), QStringLiteral("Samtaler"));
    QCOMPARE(bar.panelText(1), QStringLiteral("Meldinger"));
    QCOMPARE(bar.panelText(2), QStringLiteral("Filer"));
    QCOMPARE(bar.panelText(3), QStringLiteral("Klar"));
}

// The counters are given in panel order: {3, 0, 12, -1} means 3 conversations, 0 messages, 12
// files and -1 files on the server, and the negative number is shown as it is.
void FormCreateTest::refreshWritesEveryCounter_data() {
    QTest::addColumn<ExportCounters>("counters");
    QTest::addColumn<QStringList>("texts");

    QTest::newRow("zeros") << ExportCounters{}
                           << QStringList{"Samtaler: 0", "Meldinger: 0", "Filer: 0",
                                          "Filer på server: 0"};
    QTest::newRow("mixed, one negative")
        << ExportCounters{3, 0, 12, -1}
        << QStringList{"Samtaler: 3", "Meldinger: 0", "Filer: 12", "Filer på server: -1"};
    // The smallest int is written as a subtraction because 2147483648 itself does not fit an int.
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
    // The refresh takes over panel 3 as well: the server count replaces the status message that
    // creation left there.
    form.UpdateStatusbar();

    const StatusPanels& bar = statusBar(form);
    QStringList shown;
    for (int i = 0; i < StatusPanels::panelCount; ++i)
        shown << bar.panelText(i);
    // Comparing whole lists also fails when the number of panels differs from the number of
    // expected texts.
    QCOMPARE(shown, texts);
}

// The Q_OBJECT class is defined in this .cpp, so its moc output has to be included here, after the
// class.
QTEST_MAIN(FormCreateTest)
#include "FormCreateTest.moc"
