// The toolkit's real dialogs behind the two "Finn" buttons: how they are set up when they open,
// and what the window takes from their answer.
#include "tests/qtwindow/WindowTestSupport.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace palvo;
using namespace palvo::test;

namespace {

struct SeenDialog {
    bool opened = false;
    QString title;
    QStringList nameFilters;
    QString directory;
    QStringList selected;
    QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
    bool showDirsOnly = false;
    QWidget* owner = nullptr;
    QRect geometry;
};

SeenDialog look(QFileDialog* dialog) {
    SeenDialog seen;
    seen.opened = true;
    seen.title = dialog->windowTitle();
    seen.nameFilters = dialog->nameFilters();
    seen.directory = dialog->directory().absolutePath();
    seen.selected = dialog->selectedFiles();
    seen.fileMode = dialog->fileMode();
    seen.acceptMode = dialog->acceptMode();
    seen.showDirsOnly = dialog->testOption(QFileDialog::ShowDirsOnly);
    seen.owner = dialog->parentWidget();
    seen.geometry = dialog->frameGeometry();
    return seen;
}

// The entries the dialog lists as choosable in a folder, once its model has read them; waits
// until `expected` are all listed or a few seconds have passed.
QStringList choosableEntries(QFileDialog* dialog, const QString& folder,
                             const QStringList& expected) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    if (!model)
        return {};
    QStringList names;
    // Whether all came is for the caller's comparison to tell.
    (void)QTest::qWaitFor(
        [&] {
            names.clear();
            const QModelIndex root = model->index(folder);
            for (int row = 0; row < model->rowCount(root); ++row) {
                const QModelIndex entry = model->index(row, 0, root);
                if (model->flags(entry).testFlag(Qt::ItemIsEnabled))
                    names << model->fileName(entry);
            }
            for (const QString& name : expected) {
                if (!names.contains(name))
                    return false;
            }
            return true;
        },
        5000);
    names.sort();
    return names;
}

} // namespace

class SelectionDialogsTest : public QObject {
    Q_OBJECT

private slots:
    void storeFileDialog_data();
    void storeFileDialog();
    void folderDialog_data();
    void folderDialog();
};

void SelectionDialogsTest::storeFileDialog_data() {
    QTest::addColumn<bool>("typeANameAndConfirm");
    QTest::newRow("a typed name that does not exist") << true;
    QTest::newRow("Cancel") << false;
}

void SelectionDialogsTest::storeFileDialog() {
    QFETCH(bool, typeANameAndConfirm);

    UserFolders user;
    placeFile(user.appDataStore());
    const QString folder = qtext(user.appDataClientFolder());
    for (const char* name : {"X.DB", "x.db", "notes.txt"})
        placeFile(user.appDataClientFolder() + '/' + name);
    user.folder("appdata/Dalmund/Palvo KVX/sub");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    SeenDialog seen;
    QStringList entries;
    whenModalOpens<QFileDialog>(&form, [&](QFileDialog* dialog) {
        seen = look(dialog);
        entries = choosableEntries(dialog, folder, {"PalvoKVX.db", "X.DB", "x.db", "sub"});
        if (typeANameAndConfirm) {
            // As a user does it: into the box, over the preselected name, then Return. Typed
            // text only displaces the name selected in the list while the box has the focus.
            auto* nameBox = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (nameBox) {
                dialog->activateWindow();
                nameBox->setFocus();
            }
            if (!nameBox || !QTest::qWaitFor([nameBox] { return nameBox->hasFocus(); })) {
                dialog->reject();
                return;
            }
            nameBox->selectAll();
            QTest::keyClicks(nameBox, QStringLiteral("typed.db"));
            QTest::keyClick(nameBox, Qt::Key_Return);
        } else {
            dialog->reject();
        }
    });
    form.findChild<QPushButton*>(QStringLiteral("Button_FindDB"))->click();

    QVERIFY(seen.opened);
    QCOMPARE(seen.title, QStringLiteral("Velg annen PalvoKVX database fil"));
    QCOMPARE(seen.nameFilters, QStringList{QStringLiteral("PalvoKVX database fil (*.db)")});
    QCOMPARE(seen.directory, folder);
    QCOMPARE(seen.selected, QStringList{folder + QStringLiteral("/PalvoKVX.db")});
    QCOMPARE(seen.fileMode, QFileDialog::AnyFile);
    QCOMPARE(seen.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(seen.owner, static_cast<QWidget*>(&form));
    // "*.db" takes the store's name in any letter case; other files are not offered.
    QCOMPARE(entries, (QStringList{"PalvoKVX.db", "X.DB", "sub", "x.db"}));

    const auto* name = form.findChild<QLineEdit*>(QStringLiteral("EditDBname"));
    if (typeANameAndConfirm) {
        QCOMPARE(name->text(), folder + QStringLiteral("/typed.db"));
        QCOMPARE(form.dbPath, user.appDataClientFolder() + '/');
    } else {
        QCOMPARE(name->text(), qtext(user.appDataStore()));
        QCOMPARE(form.dbPath, user.appDataClientFolder());
    }
    QVERIFY(form.findChild<QPushButton*>(QStringLiteral("Button_Export"))->isEnabled());
}

void SelectionDialogsTest::folderDialog_data() {
    QTest::addColumn<bool>("startExists");
    QTest::newRow("an existing start folder, OK") << true;
    QTest::newRow("a missing start folder, Cancel") << false;
}

void SelectionDialogsTest::folderDialog() {
    QFETCH(bool, startExists);

    UserFolders user;
    const std::string start =
        startExists ? user.folder("output/start") : user.folder("output") + "/gone";
    TForm1 form;
    form.outputPath = start;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    SeenDialog seen;
    whenModalOpens<QFileDialog>(&form, [&](QFileDialog* dialog) {
        seen = look(dialog);
        if (startExists)
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog's own is protected
        else
            dialog->reject();
    });
    form.findChild<QPushButton*>(QStringLiteral("Button_FindOutput"))->click();

    QVERIFY(seen.opened);
    QCOMPARE(seen.title, QStringLiteral("Select a Directory"));
    QCOMPARE(seen.fileMode, QFileDialog::Directory);
    QVERIFY(seen.showDirsOnly);
    QCOMPARE(seen.owner, static_cast<QWidget*>(&form));
    // Its frame, title bar included, sits in the middle of the main window's monitor.
    QCOMPARE(seen.geometry.center(), form.screen()->geometry().center());
    if (startExists) {
        QCOMPARE(seen.directory, qtext(user.folder("output")));
        QCOMPARE(seen.selected, QStringList{qtext(start)});
    } else {
        QVERIFY(!seen.selected.contains(qtext(start)));
    }

    // OK takes the preselected folder; Cancel keeps the folder as it was.
    QCOMPARE(form.outputPath, start);
    QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("EditOutput"))->text(), qtext(start));
}

QTEST_MAIN(SelectionDialogsTest)
#include "SelectionDialogsTest.moc"
