/*
 * Builds the fixed-size export window in Qt and runs an export from its buttons. Construction
 * creates the controls, then FormCreate fills in the paths and enables Export only if the store
 * file exists. The Find buttons change dbPath and outputPath, which an export reads when it
 * starts. An Export click reopens the database and, if that works, runs the conversion on this
 * same thread, which processes events between steps to keep the window alive. The exporting_ flag
 * and the disabled buttons guard the state during that time.
 */
#include "window/Unit_FormMain.h"

#include "export/ExportRun.h"
#include "frontend/DocumentsFolder.h"
#include "frontend/StoreLocation.h"
#include "frontend/Unit_Common.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "store/DatabaseError.h"
#include "window/ErrorReport.h"
#include "window/SelectionDialogs.h"
#include "window/StatusPanels.h"
#include "window/WindowPlacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <limits>
#include <optional>

namespace palvo {

namespace {

// The same panel takes the server file count in showCounters, so whichever was written last is
// what the user sees.
constexpr int storeStatusPanel = 3;
const char storeFileName[] = "PalvoKVX.db";

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The size is in pixels, not points, so the text keeps its proportion to the fixed pixel geometry
// of the controls. The style hint steers Qt to another sans serif font where Tahoma is absent.
QFont tahoma(int pixelSize) {
    QFont font(QStringLiteral("Tahoma"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TForm1::TForm1(std::unique_ptr<SelectionDialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtSelectionDialogs>()) {
    setObjectName(QStringLiteral("Form1"));
    // FormCreate writes to the edits, the Export button and the status bar, so the controls must
    // exist first.
    buildControls();
    FormCreate();
}

TForm1::~TForm1() = default;

// Positions are fixed pixels: the panel's height of 135 and the status bar's 24 add up to the
// window's 159, so a change to one needs a change to the others. Every control gets a parent, and
// Qt deletes it along with that parent.
void TForm1::buildControls() {
    setFixedSize(605, 159);
    setFont(tahoma(11));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    Panel_Right = new QFrame(this);
    Panel_Right->setObjectName(QStringLiteral("Panel_Right"));
    Panel_Right->setGeometry(0, 0, 605, 135);
    Panel_Right->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel_Right->setLineWidth(1);

    Image1 = new QLabel(Panel_Right);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(8, 8, 229, 80);
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    Label1 = new QLabel(QStringLiteral("Eksport av samtalelogg"), Panel_Right);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 94, 229, 29);
    QFont heading = tahoma(16);
    heading.setBold(true);
    Label1->setFont(heading);
    QPalette grey = Label1->palette();
    // Copies the disabled text colour into all colour groups, so the heading looks grey although
    // the label is enabled.
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    Label1->setPalette(grey);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    const auto label = [this](const char* name, const QString& caption, QRect geometry) {
        auto* control = new QLabel(caption, Panel_Right);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return control;
    };
    const auto edit = [this](const char* name, QRect geometry) {
        auto* control = new QLineEdit(Panel_Right);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        control->setMaxLength(std::numeric_limits<int>::max()); // no limit, not Qt's 32767
        return control;
    };
    const auto button = [this](const char* name, const QString& caption, QRect geometry) {
        auto* control = new QPushButton(caption, Panel_Right);
        control->setObjectName(QLatin1String(name));
        control->setGeometry(geometry);
        control->setAutoDefault(false);
        control->setDefault(false);
        return control;
    };
    Label2 = label("Label2", QStringLiteral("Fra:"), {243, 12, 20, 13});
    Label3 = label("Label3", QStringLiteral("Til:"), {243, 41, 14, 13});
    // Created in tab order: the focus chain starts at the first control created, and the
    // window's first focus goes to the first enabled control of the chain.
    Button_Export = button("Button_Export", QStringLiteral("Eksporter"), {520, 69, 75, 25});
    // Stays off until FormCreate or Button_FindDBClick has seen the store file on disk.
    Button_Export->setEnabled(false);
    Button_Close = button("Button_Close", QStringLiteral("Lukk"), {520, 100, 75, 25});
    EditDBname = edit("EditDBname", {269, 12, 245, 21});
    Button_FindDB = button("Button_FindDB", QStringLiteral("Finn"), {520, 7, 75, 25});
    EditOutput = edit("EditOutput", {269, 41, 245, 21});
    Button_FindOutput = button("Button_FindOutput", QStringLiteral("Finn"), {520, 38, 75, 25});

    StatusBar1 = new StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, 135, 605, 24);
    // Bare captions without numbers stand here until the first UpdateStatusbar, which comes with
    // the first connectDB.
    StatusBar1->setPanelText(0, QStringLiteral("Samtaler"));
    StatusBar1->setPanelText(1, QStringLiteral("Meldinger"));
    StatusBar1->setPanelText(2, QStringLiteral("Filer"));

    connectClick(Button_FindDB, &TForm1::Button_FindDBClick);
    connectClick(Button_FindOutput, &TForm1::Button_FindOutputClick);
    connectClick(Button_Export, &TForm1::Button_ExportClick);
    connectClick(Button_Close, &TForm1::Button_CloseClick);

    // The available geometry leaves out the taskbar, so the window is centred in the space that is
    // really usable.
    if (const QScreen* desktop = screen())
        centreWhenFirstShown(*this, desktop->availableGeometry());
}

// Runs the handler inside reportingErrors, which is thus the first to meet anything it throws,
// such as the Error from Button_ExportClick. Qt does not support exceptions leaving a slot.
void TForm1::connectClick(QPushButton* button, void (TForm1::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { reportingErrors([this, handler] { (this->*handler)(); }); });
}

// Built anew from dbPath on each call, so changing dbPath is enough to redirect both the existence
// checks and the next open.
std::string TForm1::storeFile() const {
    return storeFileIn(dbPath);
}

void TForm1::setStatusMessage(const QString& message) {
    StatusBar1->setPanelText(storeStatusPanel, message);
}

void TForm1::FormCreate() {
    counters = ExportCounters{};
    setWindowTitle(QStringLiteral("PalvoKVX for Windows eksport ") + text(GetAppVersion()));
    const StoreLocation location = clientStoreLocation();
    // Set whether or not the location lies in the application data. Only the edit depends on that,
    // so it can be empty while dbPath already decides whether Export is enabled.
    dbPath = location.dbPath;
    if (location.inAppData)
        EditDBname->setText(text(storeFile()));
    EditOutput->setText(text(documentsFolder()));
    outputPath = EditOutput->text().toStdString();

    const bool found = platform::fileExists(storeFile());
    Button_Export->setEnabled(found);
    setStatusMessage(found ? QStringLiteral("Klar") : QStringLiteral("Finn database fil"));
}

void TForm1::UpdateStatusbar() {
    showCounters(counters);
}

// Takes the counters as a parameter so that the run can also show a snapshot it saved earlier.
void TForm1::showCounters(const ExportCounters& shown) {
    StatusBar1->setPanelText(0, QStringLiteral("Samtaler: ") + QString::number(shown.countConv));
    StatusBar1->setPanelText(1, QStringLiteral("Meldinger: ") + QString::number(shown.countMsg));
    StatusBar1->setPanelText(2, QStringLiteral("Filer: ") + QString::number(shown.countFiles));
    StatusBar1->setPanelText(3, QStringLiteral("Filer på server: ") +
                                    QString::number(shown.countFilesServer));
}

void TForm1::Button_FindDBClick() {
    const StoreFileDialogSettings settings{text(dbPath), QString::fromLatin1(storeFileName),
                                           QStringLiteral("Velg annen PalvoKVX database fil"),
                                           QStringLiteral("PalvoKVX database fil (*.db)")};
    if (const std::optional<QString> chosen = dialogs_->chooseStoreFile(this, settings)) {
        EditDBname->setText(*chosen);
        // Only the folder of the chosen file is kept; storeFile() makes the full path from it
        // again.
        dbPath = platform::folderPart(EditDBname->text().toStdString());
    }
    // Checked after a cancelled dialog too, so a store file that has disappeared since the last
    // check disables Export and empties the edit.
    if (platform::fileExists(storeFile())) {
        Button_Export->setEnabled(true);
        setStatusMessage(QStringLiteral("Klar"));
    } else {
        Button_Export->setEnabled(false);
        EditDBname->setText(QString());
        setStatusMessage(QStringLiteral("Finn database fil"));
    }
}

void TForm1::Button_FindOutputClick() {
    if (const std::optional<QString> chosen =
            dialogs_->chooseFolder(this, QStringLiteral("Select a Directory"), text(outputPath))) {
        // A choice that is not an existing folder falls back to the Documents folder.
        outputPath = platform::folderExists(chosen->toStdString()) ? chosen->toStdString()
                                                                   : documentsFolder();
    }
    // Also runs after a cancel, putting outputPath back over any text typed into the edit.
    EditOutput->setText(text(outputPath));
}

void TForm1::Button_ExportClick() {
    // The run processes pending input and Export stays enabled: a click inside a run is
    // ignored rather than starting a nested run.
    if (exporting_)
        return;
    // A database error does not escape connectDB; it leaves the connection closed and the text in
    // connectionError_, hence the two checks below.
    connectDB();
    if (FDConnection1.isOpen())
        ConvertDBtoHTML();
    else if (!connectionError_.empty())
        throw Error(connectionError_);
}

void TForm1::connectDB() {
    // Closing first lets a repeated export open whatever store dbPath now points to.
    FDConnection1.close();
    connectionError_.clear();
    try {
        FDConnection1.open(storeFile());
        setStatusMessage(QStringLiteral("Klar!"));
    } catch (const DatabaseError& error) {
        connectionError_ = std::string("Exception raised with message") + error.what();
        setStatusMessage(text(connectionError_));
    }
    UpdateStatusbar();
}

void TForm1::ConvertDBtoHTML() {
    // Steps of the run process events, so these buttons are locked to keep a click from changing
    // the paths or closing the window midway.
    Button_FindDB->setEnabled(false);
    Button_FindOutput->setEnabled(false);
    Button_Close->setEnabled(false);
    exporting_ = true;
    // Runs on every way out, before an error reaches the report.
    struct Unlock {
        TForm1& form;
        ~Unlock() {
            form.exporting_ = false;
            form.Button_Close->setEnabled(true);
            form.Button_FindDB->setEnabled(true);
            form.Button_FindOutput->setEnabled(true);
        }
    } unlock{*this};

    // The counters are shown at the screen's pace: at the first step, then once some 15 ms
    // have passed since the window last caught up. Refreshing and repainting after every row
    // and every conversation would cost more than the export and show nothing more. When the
    // run ends, however it ends, the bar shows the counts of its last step, as it would have.
    struct Pace {
        // Declared after the unlock guard and therefore destroyed before it: the final counts are
        // on the bar before the buttons come back.
        TForm1& form;
        QElapsedTimer sinceShown{}; // invalid until the first refresh
        // A copy, because the live counters may have moved past the last step when the run ends
        // with an error.
        std::optional<ExportCounters> unshown{};
        void step() {
            // Counted from the last refresh, steps at 4 and 9 ms only save a snapshot and one at
            // 16 ms refreshes the bar. Should the run end at 10 ms, the destructor shows the
            // counts saved at 9.
            if (sinceShown.isValid() && sinceShown.elapsed() < 15) {
                unshown = form.counters;
                return;
            }
            form.UpdateStatusbar();
            QCoreApplication::processEvents();
            // Restarted after the events are processed, so time spent on them does not use up the
            // 15 ms.
            sinceShown.start();
            unshown.reset();
        }
        ~Pace() {
            if (unshown)
                form.showCounters(*unshown);
        }
    } pace{*this};

    // The callback holds pace by reference, which is valid because pace outlives both settings and
    // the call.
    const ExportSettings settings{dbPath, outputPath, clock, [&pace](ExportStep) { pace.step(); }};
    exportConversations(FDConnection1, settings, counters);
}

void TForm1::Button_CloseClick() {
    close();
}

} // namespace palvo
