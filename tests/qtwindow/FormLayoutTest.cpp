// The main window's frame, controls, fonts, tab order and status bar as built, and its Close
// button.
#include "tests/qtwindow/WindowTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QtTest>

using namespace palvo;
using namespace palvo::test;

// Compares the built window with literal pixel values, captions and names, so a deliberate change
// to the layout has to be repeated in these tables. Tests that depend on the frame, visibility or
// focus show the window and wait for the window system before they look; the others read the
// widgets straight after construction. Every test creates its own UserFolders and TForm1, and the
// class has no data members, so nothing is handed from one test or data row to the next through
// it.
class FormLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void frameIsAFixedDialogWithACloseBoxOnly();
    void controlsSitWhereDesigned_data();
    void controlsSitWhereDesigned();
    void fontsAreTahomaAtDesignSizes();
    void buttonsAreNeitherDefaultNorCancel();
    void logoShowsAtItsOwnSize();
    void statusBarHasThreeFixedPanelsAndOneToTheEnd();
    void tabOrderSkipsDisabledExport_data();
    void tabOrderSkipsDisabledExport();
    void closeButtonClosesTheWindow();
};

void FormLayoutTest::frameIsAFixedDialogWithACloseBoxOnly() {
    UserFolders user;
    TForm1 form;
    form.show();
    // Until the window is on screen, frameGeometry() may not include the title bar, and the
    // centring check at the end would measure the wrong rectangle.
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QCOMPARE(form.size(), QSize(605, 159));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(form.minimumSize(), QSize(605, 159));
    QCOMPARE(form.maximumSize(), QSize(605, 159));
    const Qt::WindowFlags flags = form.windowFlags();
    // Qt::Dialog contains the Qt::Window bit, so this holds for a plain top-level window and for a
    // dialog alike.
    QVERIFY(flags.testFlag(Qt::Window));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!form.windowIcon().isNull());
    // The frame, title bar included, is what sits in the middle of the desktop.
    QCOMPARE(form.frameGeometry().center(), form.screen()->availableGeometry().center());
}

void FormLayoutTest::controlsSitWhereDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabled");

    // The name serves both as row tag and as object name, so a failing row names its control.
    // Captions are read as UTF-8 because some hold letters outside ASCII.
    const auto row = [](const char* name, const char* parent, QRect geometry, const char* caption,
                        bool enabled = true) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(parent) << geometry
                            << QString::fromUtf8(caption) << enabled;
    };
    // Positions are relative to the parent. The panel's 135 pixels and the status bar's 24 add up
    // to the form's height of 159.
    row("Panel_Right", "Form1", {0, 0, 605, 135}, "");
    row("Image1", "Panel_Right", {8, 8, 229, 80}, "");
    row("Label1", "Panel_Right", {8, 94, 229, 29}, "Eksport av samtalelogg");
    row("Label2", "Panel_Right", {243, 12, 20, 13}, "Fra:");
    row("Label3", "Panel_Right", {243, 41, 14, 13}, "Til:");
    row("EditDBname", "Panel_Right", {269, 12, 245, 21}, "");
    row("Button_FindDB", "Panel_Right", {520, 7, 75, 25}, "Finn");
    row("EditOutput", "Panel_Right", {269, 41, 245, 21}, "");
    row("Button_FindOutput", "Panel_Right", {520, 38, 75, 25}, "Finn");
    // Without a store the Export button stays as designed: disabled.
    row("Button_Export", "Panel_Right", {520, 69, 75, 25}, "Eksporter", false);
    row("Button_Close", "Panel_Right", {520, 100, 75, 25}, "Lukk");
    row("CheckBox_Archive", "Panel_Right", {243, 68, 271, 28},
        "Lag arkiv for overlevering (vedlegg, oversikt, søk)");
    row("StatusBar1", "Form1", {0, 135, 605, 24}, "");
}

void FormLayoutTest::controlsSitWhereDesigned() {
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(bool, enabled);

    UserFolders user;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    auto* control = form.findChild<QWidget*>(name);
    // A failed QVERIFY leaves the test function, so a misspelt or missing control is reported here
    // and the null pointer is not used below.
    QVERIFY(control);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    QCOMPARE(control->geometry(), geometry);
    // A child counts as visible only when its ancestors are shown too, which is why the form is
    // shown first.
    QVERIFY(control->isVisible());
    QCOMPARE(control->isEnabled(), enabled);
    // Captions are compared for labels, push buttons and check boxes only; the empty caption in
    // the rows for the panel, the edits and the status bar is not used. Image1 is a label, so its
    // row does check that it has no text.
    if (auto* label = qobject_cast<QLabel*>(control))
        QCOMPARE(label->text(), caption);
    if (auto* button = qobject_cast<QPushButton*>(control))
        QCOMPARE(button->text(), caption);
    if (auto* box = qobject_cast<QCheckBox*>(control)) {
        QCOMPARE(box->text(), caption);
        QVERIFY(!box->isChecked()); // never chosen before
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        QVERIFY(!edit->isReadOnly());
    // Chosen by name and not by cast, because QLabel derives from QFrame and the labels would
    // match as well.
    if (name == QLatin1String("Panel_Right")) {
        auto* panel = qobject_cast<QFrame*>(control);
        QCOMPARE(panel->frameShape(), QFrame::Panel);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        QCOMPARE(panel->lineWidth(), 1);
    }
}

void FormLayoutTest::fontsAreTahomaAtDesignSizes() {
    UserFolders user;
    TForm1 form;

    QCOMPARE(form.font().family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font set in points, so this also checks that the size was given in
    // pixels. family() returns the family asked for, so the test does not need Tahoma to be
    // installed.
    QCOMPARE(form.font().pixelSize(), 11);
    QVERIFY(!form.font().bold());
    for (const char* name : {"Label2", "EditDBname", "Button_FindDB", "Button_Close"}) {
        const QFont font = form.findChild<QWidget*>(QLatin1String(name))->font();
        QVERIFY2(font.family() == QLatin1String("Tahoma") && font.pixelSize() == 11, name);
    }

    const QFont heading = form.findChild<QLabel*>(QStringLiteral("Label1"))->font();
    QCOMPARE(heading.family(), QStringLiteral("Tahoma"));
    QCOMPARE(heading.pixelSize(), 16);
    QVERIFY(heading.bold());

    // The status bar keeps the system's status font instead of inheriting the form's.
    const QFont status = QApplication::font("QStatusBar");
    // A font is sized either in points or in pixels and reports -1 for the other. Comparing both
    // covers whichever way the system's font is given.
    QCOMPARE(statusBar(form).font().family(), status.family());
    QCOMPARE(statusBar(form).font().pointSizeF(), status.pointSizeF());
    QCOMPARE(statusBar(form).font().pixelSize(), status.pixelSize());
}

void FormLayoutTest::buttonsAreNeitherDefaultNorCancel() {
    UserFolders user;
    TForm1 form;
    const QList<QPushButton*> buttons = form.findChildren<QPushButton*>();
    // Without the count, the loop below would pass on an empty list. The four are the two "Finn"
    // buttons, Export and Close.
    QCOMPARE(buttons.size(), 4);
    for (const QPushButton* button : buttons) {
        QVERIFY2(!button->isDefault(), qPrintable(button->objectName()));
        // An auto-default button in a dialog becomes the default one when it gets the focus, so
        // isDefault() alone would not be enough.
        QVERIFY2(!button->autoDefault(), qPrintable(button->objectName()));
    }
}

void FormLayoutTest::logoShowsAtItsOwnSize() {
    UserFolders user;
    TForm1 form;
    const auto* image = form.findChild<QLabel*>(QStringLiteral("Image1"));
    // The same size as the label in the layout table, so the picture fills it exactly without
    // scaling.
    QCOMPARE(image->pixmap().size(), QSize(229, 80));
    QVERIFY(!image->hasScaledContents());
    QCOMPARE(image->alignment(), Qt::AlignLeft | Qt::AlignTop);
}

void FormLayoutTest::statusBarHasThreeFixedPanelsAndOneToTheEnd() {
    UserFolders user;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    StatusPanels& bar = statusBar(form);
    QCOMPARE(bar.geometry(), QRect(0, 135, 605, 24));
    const int rightEdges[] = {150, 300, 450, 605};
    int left = 0;
    for (int i = 0; i < StatusPanels::panelCount; ++i) {
        const QRect panel = bar.panelGeometry(i);
        QCOMPARE(panel.left(), left);
        // Uses left plus width because QRect::right() is one less: the first panel has left 0 and
        // width 150, but right() is 149. Each panel must start where the one before ended, so the
        // last runs from 450 to 605 and is 155 wide.
        QCOMPARE(panel.left() + panel.width(), rightEdges[i]);
        QCOMPARE(panel.height(), 24);
        left = rightEdges[i];
    }
    QCOMPARE(bar.panelText(0), QStringLiteral("Samtaler"));
    QCOMPARE(bar.panelText(1), QStringLiteral("Meldinger"));
    QCOMPARE(bar.panelText(2), QStringLiteral("Filer"));
}

void FormLayoutTest::tabOrderSkipsDisabledExport_data() {
    QTest::addColumn<bool>("storeFound");
    QTest::addColumn<QStringList>("order");

    const QStringList all{"Button_Export", "Button_Close",      "EditDBname",      "Button_FindDB",
                          "EditOutput",    "Button_FindOutput", "CheckBox_Archive"};
    QTest::newRow("store found") << true << all;
    // mid(1) drops Button_Export, which is disabled without a store, and leaves six stops
    // beginning with Button_Close.
    QTest::newRow("store not found") << false << all.mid(1);
}

void FormLayoutTest::tabOrderSkipsDisabledExport() {
    QFETCH(bool, storeFound);
    QFETCH(QStringList, order);

    UserFolders user;
    if (storeFound)
        placeFile(user.appDataStore());
    TForm1 form;

    // From the window round to it again the chain holds all seven, disabled or not, in this
    // order, and nothing else that takes the focus by Tab.
    QStringList chain;
    // The focus chain is a ring, so the walk ends when it is back at the form. Labels and other
    // widgets that Tab does not reach are passed over.
    for (const QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w->objectName();
    }
    QCOMPARE(chain, (QStringList{"Button_Export", "Button_Close", "EditDBname", "Button_FindDB",
                                 "EditOutput", "Button_FindOutput", "CheckBox_Archive"}));

    form.show();
    form.activateWindow();
    // focusWidget() is null while no window of the application is active, so the key presses below
    // have to wait for this.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The first focus goes to the first enabled control of the order.
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), order.first());
    QStringList visited{order.first()};
    // As many presses as there are stops must lead back to the start. With a store, seven presses
    // give eight names, the last being Button_Export again; without one, six presses give seven
    // names, from Button_Close back to itself.
    for (int step = 0; step < order.size(); ++step) {
        // The key goes to whichever control has the focus at that moment, since each press moves
        // it on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget());
        visited << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(visited, order + QStringList{order.first()});
}

void FormLayoutTest::closeButtonClosesTheWindow() {
    UserFolders user;
    TForm1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    // Closing the window ends the application's event loop, which ends the program.
    QTimer::singleShot(0, &form, [&form] {
        // Runs from the event loop, so the window closes while exec() is running; a click before
        // exec() would leave no loop to end.
        form.findChild<QPushButton*>(QStringLiteral("Button_Close"))->click();
    });
    // If Close does not end the loop, this does after five seconds with code 1, and the comparison
    // with 0 fails instead of the test hanging.
    QTimer::singleShot(5000, &form, [] { QCoreApplication::exit(1); });
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

// The application object created here also provides the event loop for the Close test and the
// system font for the status bar check.
QTEST_MAIN(FormLayoutTest)
#include "FormLayoutTest.moc"
