// The general error report: the text it shows, its message box, and the application object
// that keeps an error from passing through the event loop.
#include "qtwindow/ErrorReport.h"

#include "app/PalvoApplication.h"
#include "tests/qtwindow/WindowTestSupport.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QtTest>
#include <stdexcept>

using namespace palvo;
using namespace palvo::test;

namespace {

// Raises from its event handler, the way a failing handler would.
class FailingReceiver : public QObject {
public:
    // Only a User event raises. Other events go on to QObject, so the same object can still serve
    // as the context of the timer later in the test.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            throw std::runtime_error("receiver failed");
        return QObject::event(event);
    }
};

} // namespace

class ErrorReportTest : public QObject {
    Q_OBJECT

private slots:
    void cleanup();
    void fullStopFollowsTheLastCharacter_data();
    void fullStopFollowsTheLastCharacter();
    void reportIsACriticalBoxWithOkOnly();
    void errorInAnEventHandlerIsReportedAndTheLoopGoesOn();
};

// Qt Test calls this after each test function. It drops a presenter that refers to local variables
// of the test just ended.
void ErrorReportTest::cleanup() {
    setErrorPresenter({});
}

// The rows fix the rule by character code: a full stop is added only when the last character lies
// above "." itself. The slash (2F) gets one, while the hyphen (2D), the parenthesis (29), the
// exclamation mark (21) and the blank (20) do not. An empty message has no last character and
// stays empty.
void ErrorReportTest::fullStopFollowsTheLastCharacter_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter") << "x"
                            << "x.";
    QTest::newRow("full stop") << "x."
                               << "x.";
    QTest::newRow("exclamation mark") << "x!"
                                      << "x!";
    QTest::newRow("blank") << "x "
                           << "x ";
    QTest::newRow("closing parenthesis") << "x)"
                                         << "x)";
    QTest::newRow("slash, just above the full stop") << "x/"
                                                     << "x/.";
    QTest::newRow("hyphen, just below it") << "x-"
                                           << "x-";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("non-ASCII letter") << "ø"
                                      << "ø.";
}

// Runs once for each row of the data function, which Qt Test finds by the same name with "_data"
// added.
void ErrorReportTest::fullStopFollowsTheLastCharacter() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(reportedText(message), shown);
}

void ErrorReportTest::reportIsACriticalBoxWithOkOnly() {
    QWidget owner;
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));

    bool opened = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    // Set up before the report, which blocks until its box is closed. The lambda only copies
    // values and clicks OK; a failed check inside it would return before the click and leave the
    // box open.
    whenModalOpens<QMessageBox>(&owner, [&](QMessageBox* box) {
        opened = true;
        title = box->windowTitle();
        text = box->text();
        icon = box->icon();
        buttons = box->standardButtons();
        box->button(QMessageBox::Ok)->click();
    });
    showErrorReport(QStringLiteral("Stream write error"));

    QVERIFY(opened);
    QCOMPARE(title, QStringLiteral("Palvo KVX for Windows eksport"));
    QCOMPARE(text, QStringLiteral("Stream write error."));
    QCOMPARE(icon, QMessageBox::Critical);
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

void ErrorReportTest::errorInAnEventHandlerIsReportedAndTheLoopGoesOn() {
    QStringList reported;
    // With a presenter set, the text arrives here with its full stop already added, and no box has
    // to be closed.
    setErrorPresenter([&](const QString& shown) { reported << shown; });
    FailingReceiver receiver;

    // The event must come from new, since the queue takes ownership and deletes it. It is
    // delivered in processEvents() through the application's notify(), where the exception has to
    // be caught.
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    QCoreApplication::processEvents();
    QCOMPARE(reported, QStringList{"receiver failed."});

    bool later = false;
    QTimer::singleShot(0, &receiver, [&] { later = true; });
    // Runs the event loop until the timer has fired or the wait times out, which shows that events
    // are still delivered after the error.
    QTRY_VERIFY(later);
}

// The application object of the program itself, so that its notify() is the one under test.
int main(int argc, char** argv) {
    PalvoApplication application(argc, argv);
    ErrorReportTest test;
    // The result is the number of failed tests, so the process ends with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "ErrorReportTest.moc"
