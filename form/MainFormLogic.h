// What the main window decides, whatever toolkit draws it: its fields, its start, the handlers
// of its buttons and check box, the store connection, the export run (the classic pages or the
// archive) and the status bar's texts. A window implements FormView, calls FormCreate once its
// controls exist and hands its clicks on.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "form/DocumentsFolder.h"
#include "form/FormView.h"
#include "form/Unit_Common.h"
#include "form/WindowSettings.h"
#include "platform/Environment.h"
#include "store/Connection.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace palvo {

// What the form asks of the system: the user's own folders, the program's version, the
// remembered archive choice and the steady clock, unless tests answer in their place.
struct FormServices {
    std::function<std::string()> appDataFolder = platform::appDataFolder;
    std::function<std::string()> homePathFolder = platform::homePathFolder;
    std::function<std::string()> documentsFolder = palvo::documentsFolder; // empty if none
    std::function<std::string()> appVersion = GetAppVersion; // empty without a version record
    std::function<bool()> archiveChosen = palvo::archiveChosen;
    std::function<void(bool)> rememberArchiveChoice = palvo::rememberArchiveChoice;
    // Paces the status bar; monotonic, so that a change of the wall clock cannot stall it.
    std::function<std::chrono::steady_clock::time_point()> monotonicNow =
        std::chrono::steady_clock::now;
};

class MainFormLogic {
public:
    // The view must outlive the logic; nothing is asked of it before FormCreate.
    explicit MainFormLogic(FormView& view, FormServices services = {});

    // Once the window and its controls exist, before the window is first shown: the caption,
    // where the store and the output folder are, whether Export can start and whether it
    // makes the archive, as last chosen.
    void FormCreate();

    void Button_FindDBClick();
    void Button_FindOutputClick();
    // Opens the store afresh and runs the export: the classic pages in "Palvo-eksport", or with
    // the check box checked the archive in "Palvo-arkiv", after which the user is asked whether
    // to open its overview. A click while a run goes on (from inside its event processing) is
    // ignored. A store that fails to open is reported by an Error too.
    void Button_ExportClick();
    void Button_CloseClick();
    // Remembers the check box's new state for the next start.
    void CheckBox_ArchiveClick();

    // Writes the four counters into the four status panels.
    void UpdateStatusbar();

    // While true, the window must not be destroyed: the run still needs it. A close request
    // then waits until the run's handler has returned.
    bool exportRunning() const noexcept { return exporting_; }

    ExportCounters counters;
    std::string dbPath;     // the folder that holds the store file
    std::string outputPath; // the folder under which the export folder is made
    Clock clock;            // the page footers' clock and the regional formats

private:
    class ScreenPace;

    void connectDB();
    void ConvertDBtoHTML(bool archive);
    void offerArchive();

    std::string storeFile() const;
    void showCounters(const ExportCounters& shown);

    FormView& view_;
    FormServices services_;
    Connection FDConnection1;
    std::string connectionError_; // the failure text of the last open
    bool exporting_ = false;
    std::int64_t notCopied_ = 0; // by the last archive run
    std::string archiveTotals_;  // what the last archive run added and kept
};

} // namespace palvo
