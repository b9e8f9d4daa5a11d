// The archive check box as the window keeps it: unchecked until a click, the click kept in the
// user's settings file for the next window, and the question after an archive run.
#include "tests/qtwindow/WindowTestSupport.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

using namespace palvo;
using namespace palvo::test;

// Drives the real form through its archive check box, with the user's folders replaced by those of
// a UserFolders object. A new form in the same folders shows whether the choice was kept, because
// the settings file is what connects the two. The last test goes on to a whole archive run and
// answers the question at its end.
class ArchiveChoiceTest : public QObject {
    Q_OBJECT

private slots:
    void textFitsItsPlace();
    void clickIsKeptForTheNextWindow();
    void archiveRunAsksWithTheWindowsCaption();
};

namespace {

// The box is found by its object name. findChild() gives null for an unknown name, so renaming the
// box in the form breaks these tests here.
QCheckBox& archiveBox(TForm1& form) {
    return *form.findChild<QCheckBox*>(QStringLiteral("CheckBox_Archive"));
}

} // namespace

void ArchiveChoiceTest::textFitsItsPlace() {
    UserFolders user;
    TForm1 form;
    const QCheckBox& box = archiveBox(form);
    // A size hint wider than the box would mean that its text is cut off. The font is shown on
    // failure because the width depends on it.
    QVERIFY2(box.sizeHint().width() <= box.width(), qPrintable(box.font().toString()));
    QCOMPARE(box.font().family(), QStringLiteral("Tahoma"));
}

void ArchiveChoiceTest::clickIsKeptForTheNextWindow() {
    UserFolders user;
    const std::string settings = user.root / "config/Dalmund/PalvoWinExport.conf";
    {
        TForm1 form;
        QVERIFY(!archiveBox(form).isChecked());
        QVERIFY(!std::filesystem::exists(settings)); // showing the choice writes nothing
        archiveBox(form).click();
    }
    QCOMPARE(qtext(readFile(settings)), QStringLiteral("[General]\narchive=true\n"));
    {
        TForm1 form;
        QVERIFY(archiveBox(form).isChecked());
        // This click takes the choice back, so the third form shows that an unchecked box is kept
        // as well as a checked one.
        archiveBox(form).click();
    }
    TForm1 form;
    QVERIFY(!archiveBox(form).isChecked());
}

void ArchiveChoiceTest::archiveRunAsksWithTheWindowsCaption() {
    UserFolders user;
    std::filesystem::create_directories(user.appDataClientFolder());
    FixtureStore(user.appDataStore())
        .run("INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) "
             "VALUES ('4790000001', 'Kari');");
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    archiveBox(form).click();

    const QString folder = qtext(user.documents()) + QStringLiteral("/Palvo-arkiv");
    bool asked = false;
    // Has to be set up before the click on Export: the box is modal, so that click does not return
    // until the box is answered.
    whenModalOpens<QMessageBox>(&form, [&](QMessageBox* box) {
        asked = true;
        QCOMPARE(box->windowTitle(), form.windowTitle());
        QCOMPARE(box->icon(), QMessageBox::Information);
        QCOMPARE(box->text(), QStringLiteral("Arkivet er laget i ") + folder +
                                  QStringLiteral(". Nye i arkivet: 0. Beholdt, ikke lenger i "
                                                 "meldingslageret: 0. Vil du åpne oversikten "
                                                 "nå?"));
        QCOMPARE(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
        box->button(QMessageBox::No)->click();
    });
    form.findChild<QPushButton*>(QStringLiteral("Button_Export"))->click();

    // The checks on the box run only if it opens; without this line a run that never asked could
    // pass.
    QVERIFY(asked);
    QVERIFY(std::filesystem::exists(folder.toStdString() + "/index.htm"));
    QCOMPARE(statusBar(form).panelText(0), QStringLiteral("Samtaler: 1"));
}

QTEST_MAIN(ArchiveChoiceTest)
#include "ArchiveChoiceTest.moc"
