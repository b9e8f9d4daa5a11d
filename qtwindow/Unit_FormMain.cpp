/*
 * Builds the main window's controls at fixed pixel positions and joins them to the inherited form
 * logic in both directions. A click goes from Qt's signal through reportingErrors to a handler of
 * the logic, and the logic answers through the FormView overrides, which write to the controls or
 * open a dialog. Texts cross this border as UTF-8 in std::string on the logic's side and as
 * QString on Qt's. The controls must exist before FormCreate runs, because the overrides go
 * straight to their pointers.
 */
#include "qtwindow/Unit_FormMain.h"

#include "form/FormLayout.h"
#include "form/FormTexts.h"
#include "qtwindow/ErrorReport.h"
#include "qtwindow/SelectionDialogs.h"
#include "qtwindow/StatusPanels.h"
#include "qtwindow/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <limits>

namespace palvo {

namespace {

QString text(const char* value) {
    return QString::fromUtf8(value);
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QRect qrect(const formlayout::Rect& designed) {
    return {designed.left, designed.top, designed.width, designed.height};
}

// Sized in pixels, like the layout, so the text keeps its proportion to the fixed rectangles.
// fitText relies on it too: pixelSize() gives -1 for a font set in points.
QFont tahoma(int pixelSize) {
    QFont font(text(formlayout::fontFamily));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

// A Qt check box keeps its text on one line, wider than the room left of the buttons in the
// form's font (Tahoma, or DejaVu Sans in its place on most Linux desktops): the text is set
// condensed, then smaller, until it fits, rather than being cut off.
void fitText(QCheckBox& box, int width) {
    QFont font = box.font();
    for (const int stretch : {QFont::Unstretched, QFont::SemiCondensed, QFont::Condensed}) {
        font.setStretch(stretch);
        box.setFont(font);
        if (box.sizeHint().width() <= width)
            return;
    }
    // The font still has the condensed stretch here. A size of 11 would go through 10, 9 and 8 at
    // most; at 8 the loop ends even if the text is still too wide.
    while (box.sizeHint().width() > width && font.pixelSize() > 8) {
        font.setPixelSize(font.pixelSize() - 1);
        box.setFont(font);
    }
}

} // namespace

// FormView is declared as a base before MainFormLogic, so it is constructed by the time the logic
// is given a reference to it. CustomizeWindowHint drops the default title bar hints, which leaves
// the title and the close button named here.
TForm1::TForm1(std::unique_ptr<SelectionDialogs> dialogs)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      MainFormLogic(static_cast<FormView&>(*this)),
      dialogs_(dialogs ? std::move(dialogs) : std::make_unique<QtSelectionDialogs>()) {
    setObjectName(QStringLiteral("Form1"));
    buildControls();
    FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildControls() {
    setFixedSize(formlayout::clientWidth, formlayout::clientHeight);
    // The children inherit this font, so it has to be in place before fitText measures the check
    // box.
    setFont(tahoma(formlayout::fontPixelHeight));
    setWindowIcon(QIcon(QStringLiteral(":/icon.png")));
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    Panel_Right = new QFrame(this);
    Panel_Right->setObjectName(QStringLiteral("Panel_Right"));
    Panel_Right->setGeometry(qrect(formlayout::Panel_Right));
    Panel_Right->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel_Right->setLineWidth(1);

    Image1 = new QLabel(Panel_Right);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(qrect(formlayout::Image1));
    Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Image1->setPixmap(QPixmap(QStringLiteral(":/logo.png")));

    Label1 = new QLabel(text(formtext::heading), Panel_Right);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(qrect(formlayout::Label1));
    QFont heading = tahoma(formlayout::headingPixelHeight);
    heading.setBold(true);
    Label1->setFont(heading);
    QPalette grey = Label1->palette();
    // The heading is painted in the colour of disabled text while the label itself stays enabled.
    grey.setColor(QPalette::WindowText, grey.color(QPalette::Disabled, QPalette::WindowText));
    Label1->setPalette(grey);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // The three helpers parent their control to Panel_Right, so it must exist by now, and the
    // rectangles count from its top left corner, not the window's.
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
    Label2 = label("Label2", text(formtext::from), qrect(formlayout::Label2));
    Label3 = label("Label3", text(formtext::to), qrect(formlayout::Label3));
    // Created in tab order: the focus chain starts at the first control created, and the
    // window's first focus goes to the first enabled control of the chain.
    Button_Export =
        button("Button_Export", text(formtext::exportCaption), qrect(formlayout::Button_Export));
    // Disabled until the logic enables it through setButtonEnabled. If it is still so when the
    // window is shown, the first focus passes on to Button_Close.
    Button_Export->setEnabled(false);
    Button_Close =
        button("Button_Close", text(formtext::closeCaption), qrect(formlayout::Button_Close));
    EditDBname = edit("EditDBname", qrect(formlayout::EditDBname));
    Button_FindDB = button("Button_FindDB", text(formtext::find), qrect(formlayout::Button_FindDB));
    EditOutput = edit("EditOutput", qrect(formlayout::EditOutput));
    Button_FindOutput =
        button("Button_FindOutput", text(formtext::find), qrect(formlayout::Button_FindOutput));
    CheckBox_Archive = new QCheckBox(text(formtext::archiveCaption), Panel_Right);
    CheckBox_Archive->setObjectName(QStringLiteral("CheckBox_Archive"));
    CheckBox_Archive->setGeometry(qrect(formlayout::CheckBox_Archive));
    fitText(*CheckBox_Archive, formlayout::CheckBox_Archive.width);

    StatusBar1 = new StatusPanels(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(qrect(formlayout::StatusBar1));
    for (int panel = 0; panel < StatusPanels::panelCount; ++panel)
        StatusBar1->setPanelText(panel, text(formtext::panelDesignTexts[panel]));

    connectClick(Button_FindDB, &TForm1::Button_FindDBClick);
    connectClick(Button_FindOutput, &TForm1::Button_FindOutputClick);
    connectClick(Button_Export, &TForm1::Button_ExportClick);
    connectClick(Button_Close, &TForm1::Button_CloseClick);
    // A click, not every change: FormCreate's showing of the kept choice is none.
    connect(CheckBox_Archive, &QCheckBox::clicked, this,
            [this] { reportingErrors([this] { CheckBox_ArchiveClick(); }); });

    // The available geometry leaves out task bars and docks. The window's size is already fixed,
    // so only its position is still to be settled; without a screen that is left to the platform.
    if (const QScreen* desktop = screen())
        centreWhenFirstShown(*this, desktop->availableGeometry());
}

// The handlers are members of the logic base, hence the pointer's type. Qt does not support
// exceptions that leave a slot, so the handler is called inside reportingErrors. With the window
// as context, the connection ends when the window does.
void TForm1::connectClick(QPushButton* button, void (MainFormLogic::*handler)()) {
    connect(button, &QPushButton::clicked, this,
            [this, handler] { reportingErrors([this, handler] { (this->*handler)(); }); });
}

// A new FormButton needs its own case here: setButtonEnabled uses the result at once, and the null
// at the end is for values outside the enumeration.
QPushButton* TForm1::buttonFor(FormButton which) const {
    switch (which) {
    case FormButton::Button_FindDB:
        return Button_FindDB;
    case FormButton::Button_FindOutput:
        return Button_FindOutput;
    case FormButton::Button_Export:
        return Button_Export;
    case FormButton::Button_Close:
        return Button_Close;
    }
    return nullptr;
}

QLineEdit* TForm1::editFor(FormEdit which) const {
    return which == FormEdit::EditDBname ? EditDBname : EditOutput;
}

void TForm1::setCaption(const std::string& caption) {
    setWindowTitle(text(caption));
}

void TForm1::setEditText(FormEdit which, const std::string& value) {
    editFor(which)->setText(text(value));
}

std::string TForm1::editText(FormEdit which) const {
    return editFor(which)->text().toStdString();
}

bool TForm1::archiveChecked() const {
    return CheckBox_Archive->isChecked();
}

void TForm1::setArchiveChecked(bool checked) {
    CheckBox_Archive->setChecked(checked);
}

void TForm1::setButtonEnabled(FormButton which, bool enabled) noexcept {
    buttonFor(which)->setEnabled(enabled);
}

void TForm1::setPanelText(int panel, const std::string& value) noexcept {
    StatusBar1->setPanelText(panel, text(value));
}

std::optional<std::string> TForm1::chooseStoreFile(const FileOpenSettings& settings) {
    // Qt's filter notation takes the pattern from the description's parentheses.
    const StoreFileDialogSettings asked{text(settings.initialFolder), text(settings.fileName),
                                        text(settings.title), text(settings.filterDescription)};
    // No choice stays distinct from an empty text: it goes back to the logic as nullopt.
    if (const std::optional<QString> chosen = dialogs_->chooseStoreFile(this, asked))
        return chosen->toStdString();
    return std::nullopt;
}

std::optional<std::string> TForm1::chooseFolder(const FolderBrowseSettings& settings) {
    if (const std::optional<QString> chosen =
            dialogs_->chooseFolder(this, text(settings.text), text(settings.startFolder)))
        return chosen->toStdString();
    return std::nullopt;
}

bool TForm1::askYesNo(const std::string& question) {
    QMessageBox box(QMessageBox::Information, windowTitle(), text(question),
                    QMessageBox::Yes | QMessageBox::No, this);
    // Just Yes counts as consent; No, Escape or closing the box all give false.
    return box.exec() == QMessageBox::Yes;
}

bool TForm1::openInDefaultProgram(const std::string& file) {
    // fromLocalFile takes the text as a path, so a '#' or '%' in a file name is not read as URL
    // syntax. True means that the request was handed on, not that the other program managed to
    // open the file.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(text(file)));
}

void TForm1::processPendingEvents() {
    // Clicks waiting in the queue are delivered too, so another handler can run before this
    // returns; the logic must be in a state that allows it when it calls this.
    QCoreApplication::processEvents();
}

void TForm1::closeWindow() {
    // Closing hides the window but does not delete it, as WA_DeleteOnClose is not set here, so the
    // handler that asked for it can still run to its end.
    close();
}

} // namespace palvo
