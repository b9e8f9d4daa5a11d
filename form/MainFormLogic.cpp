#include "form/MainFormLogic.h"

#include "archive/Editions.h"
#include "export/ExportRun.h"
#include "form/CounterTexts.h"
#include "form/FormTexts.h"
#include "form/StoreConnection.h"
#include "form/StoreLocation.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"

#include <array>
#include <optional>

namespace palvo {

namespace {

constexpr int storeStatusPanel = 3;
constexpr std::chrono::milliseconds screenPace{15};

} // namespace

// The counters are shown at the screen's pace: at the first step, then once some 15 ms have
// passed since the window last caught up. Refreshing and repainting after every row and every
// conversation would cost more than the export and show nothing more. When the run ends,
// however it ends, the bar shows the counts of its last step, as it would have.
class MainFormLogic::ScreenPace {
public:
    explicit ScreenPace(MainFormLogic& form) : form_(form) {}
    ScreenPace(const ScreenPace&) = delete;
    ScreenPace& operator=(const ScreenPace&) = delete;
    ~ScreenPace() {
        if (unshown_)
            form_.showCounters(*unshown_);
    }

    void step() {
        if (shownAt_ && form_.services_.monotonicNow() - *shownAt_ < screenPace) {
            unshown_ = form_.counters;
            return;
        }
        form_.UpdateStatusbar();
        form_.view_.processPendingEvents();
        shownAt_ = form_.services_.monotonicNow();
        unshown_.reset();
    }

private:
    MainFormLogic& form_;
    std::optional<std::chrono::steady_clock::time_point> shownAt_;
    std::optional<ExportCounters> unshown_;
};

MainFormLogic::MainFormLogic(FormView& view, FormServices services)
    : view_(view), services_(std::move(services)) {
}

std::string MainFormLogic::storeFile() const {
    return storeFileIn(dbPath);
}

void MainFormLogic::FormCreate() {
    counters = ExportCounters{};
    view_.setCaption(formtext::captionPrefix + services_.appVersion());
    const StoreLocation location =
        clientStoreLocation(services_.appDataFolder(), services_.homePathFolder());
    dbPath = location.dbPath;
    if (location.inAppData)
        view_.setEditText(FormEdit::EditDBname, storeFile());
    view_.setEditText(FormEdit::EditOutput, services_.documentsFolder());
    outputPath = view_.editText(FormEdit::EditOutput);
    view_.setArchiveChecked(services_.archiveChosen());

    const bool found = platform::fileExists(storeFile());
    view_.setButtonEnabled(FormButton::Button_Export, found);
    view_.setPanelText(storeStatusPanel, found ? formtext::storeFound : formtext::storeMissing);
}

void MainFormLogic::UpdateStatusbar() {
    showCounters(counters);
}

void MainFormLogic::showCounters(const ExportCounters& shown) {
    const std::array<std::string, FormView::panelCount> texts = panelCountTexts(shown);
    for (int panel = 0; panel < FormView::panelCount; ++panel)
        view_.setPanelText(panel, texts[panel]);
}

void MainFormLogic::Button_FindDBClick() {
    const FileOpenSettings settings{dbPath, formtext::storeFileName, formtext::storeDialogTitle,
                                    formtext::storeFilterDescription, formtext::storeFilterPattern};
    if (const std::optional<std::string> chosen = view_.chooseStoreFile(settings)) {
        view_.setEditText(FormEdit::EditDBname, *chosen);
        // Choosing a file only chooses its folder: the store is always PalvoKVX.db there.
        dbPath = platform::folderPart(view_.editText(FormEdit::EditDBname));
    }
    if (platform::fileExists(storeFile())) {
        view_.setButtonEnabled(FormButton::Button_Export, true);
        view_.setPanelText(storeStatusPanel, formtext::storeFound);
    } else {
        view_.setButtonEnabled(FormButton::Button_Export, false);
        view_.setEditText(FormEdit::EditDBname, std::string());
        view_.setPanelText(storeStatusPanel, formtext::storeMissing);
    }
}

void MainFormLogic::Button_FindOutputClick() {
    if (const std::optional<std::string> chosen =
            view_.chooseFolder({formtext::folderDialogText, outputPath})) {
        outputPath = platform::folderExists(*chosen) ? *chosen : services_.documentsFolder();
    }
    view_.setEditText(FormEdit::EditOutput, outputPath);
}

void MainFormLogic::Button_ExportClick() {
    // The run processes pending input and Export stays enabled: a click inside a run is
    // ignored rather than starting a nested run that would close the first one's selections.
    if (exporting_)
        return;
    connectDB();
    if (FDConnection1.isOpen()) {
        // Chosen at the click: the box may change while the run goes on.
        const bool archive = view_.archiveChecked();
        ConvertDBtoHTML(archive);
        if (archive)
            offerArchive();
    } else if (!connectionError_.empty())
        throw Error(connectionError_); // the panel's text is overwritten before anyone sees it
}

void MainFormLogic::connectDB() {
    if (const std::optional<std::string> failure = openStore(FDConnection1, storeFile())) {
        connectionError_ = formtext::openFailed + *failure;
        view_.setPanelText(storeStatusPanel, connectionError_);
    } else {
        connectionError_.clear();
        view_.setPanelText(storeStatusPanel, formtext::storeOpened);
    }
    UpdateStatusbar();
}

void MainFormLogic::ConvertDBtoHTML(bool archive) {
    view_.setButtonEnabled(FormButton::Button_FindDB, false);
    view_.setButtonEnabled(FormButton::Button_FindOutput, false);
    view_.setButtonEnabled(FormButton::Button_Close, false);
    exporting_ = true;
    // Runs on every way out, before an error reaches the report, so that the window is usable
    // again once the report is dismissed.
    struct Unlock {
        MainFormLogic& form;
        ~Unlock() {
            form.exporting_ = false;
            form.view_.setButtonEnabled(FormButton::Button_Close, true);
            form.view_.setButtonEnabled(FormButton::Button_FindDB, true);
            form.view_.setButtonEnabled(FormButton::Button_FindOutput, true);
        }
    } unlock{*this};
    ScreenPace pace(*this);

    const ExportSettings settings{dbPath, outputPath, clock, [&pace](ExportStep) { pace.step(); }};
    EditionChoice choice;
    if (archive) {
        choice.kind = EditionChoice::Kind::archive;
        choice.archive.storeFile = storeFile();
        const std::string version = services_.appVersion();
        choice.archive.program = version.empty() ? "PalvoWinExport" : "PalvoWinExport " + version;
    }
    RunEdition edition(choice, dbPath, outputPath, clock);
    notCopied_ = 0;
    archiveTotals_.clear();
    exportConversations(FDConnection1, settings, counters, edition.edition());
    if (edition.copies())
        notCopied_ = edition.copies()->totals().failed;
    if (const ArchiveEdition* made = edition.archive())
        archiveTotals_ = std::string(formtext::archiveAdded) + std::to_string(made->added()) +
                         ". " + formtext::archiveKept + std::to_string(made->keptNotInStore());
}

// Asked once the window is usable again and the bar shows the run's last counts.
void MainFormLogic::offerArchive() {
    const std::string folder = archiveFolderOf(outputPath);
    std::string question = formtext::archiveMadeBefore + folder;
    if (notCopied_ > 0)
        question +=
            formtext::notCopiedBefore + std::to_string(notCopied_) + formtext::notCopiedAfter;
    question += ". " + archiveTotals_;
    if (!view_.askYesNo(question + formtext::archiveMadeAfter))
        return;
    const std::string overview = folder + platform::pathSeparator + "index.htm";
    if (!view_.openInDefaultProgram(overview))
        throw Error(formtext::cannotOpen + overview);
}

void MainFormLogic::Button_CloseClick() {
    view_.closeWindow();
}

void MainFormLogic::CheckBox_ArchiveClick() {
    services_.rememberArchiveChoice(view_.archiveChecked());
}

} // namespace palvo
