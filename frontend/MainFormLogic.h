// What the main window decides, whatever toolkit draws it: its fields, its start, the handlers
// of its buttons, the store connection, the export run and the status bar's texts. A window
// implements FormView, calls FormCreate once its controls exist and hands its clicks on.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "frontend/DocumentsFolder.h"
#include "frontend/FormView.h"
#include "frontend/Unit_Common.h"
#include "platform/Environment.h"
#include "store/Connection.h"

#include <chrono>
#include <functional>
#include <string>

namespace palvo {

// What the form asks of the system: the user's own folders, the program's version and the
// steady clock, unless tests answer in their place.
struct FormServices {
    std::function<std::string()> appDataFolder = platform::appDataFolder;
    std::function<std::string()> homePathFolder = platform::homePathFolder;
    std::function<std::string()> documentsFolder = palvo::documentsFolder; // empty if none
    std::function<std::string()> appVersion = GetAppVersion; // empty without a version record
    // Paces the status bar; monotonic, so that a change of the wall clock cannot stall it.
    std::function<std::chrono::steady_clock::time_point()> monotonicNow =
        std::chrono::steady_clock::now;
};

class MainFormLogic {
public:
    // The view must outlive the logic; nothing is asked of it before FormCreate.
    explicit MainFormLogic(FormView& view, FormServices services = {});

    // Once the window and its controls exist, before the window is first shown: the caption,
    // where the store and the output folder are, and whether Export can start.
    void FormCreate();

    void Button_FindDBClick();
    void Button_FindOutputClick();
    // Opens the store afresh and runs the export. A click while a run goes on (from inside its
    // event processing) is ignored. A store that fails to open is reported by an Error too.
    void Button_ExportClick();
    void Button_CloseClick();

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
    void ConvertDBtoHTML();

    std::string storeFile() const;
    void showCounters(const ExportCounters& shown);

    FormView& view_;
    FormServices services_;
    Connection FDConnection1;
    std::string connectionError_; // the failure text of the last open
    bool exporting_ = false;
};

} // namespace palvo
