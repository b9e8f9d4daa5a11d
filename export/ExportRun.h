// One export run: every conversation of the store becomes one page file in the export folder
// "Palvo-eksport" under the output folder.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "export/ExportStep.h"
#include "store/MessageRows.h"

#include <functional>
#include <string>

namespace palvo {

class Connection;
class Edition;
class ExportObserver;

// The export folder "Palvo-eksport" under the output folder.
std::string exportFolderOf(const std::string& outputPath);

// The contact's display text: "F L (N) O", or "(N) O" without names.
std::string contactTitle(const std::string& firstName, const std::string& lastName,
                         const std::string& number, const std::string& organization);

struct ExportSettings {
    std::string dbPath;     // the store folder; attachments lie beside the store
    std::string outputPath; // the folder under which the export folder is made
    Clock clock;
    std::function<void(ExportStep)> progress = [](ExportStep) {
    };                                      // after every row and conversation
    MessagePlan plan = MessagePlan::linear; // both give the same pages
    ExportObserver* observer = nullptr;     // none: the pages alone
};

// Runs the export on an open connection. The counters are reset first and raised as pages are
// built; an error ends the run with the pages written so far kept.
void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters);

// The same run writing another edition's pages; its observer, if any, is the settings' one.
void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters, Edition& edition);

} // namespace palvo
