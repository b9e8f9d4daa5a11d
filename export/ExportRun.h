// One export run: every conversation of the store becomes one page file in the export folder
// "Palvo-eksport" under the output folder.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "export/ExportStep.h"
#include "export/MessageBlocks.h"
#include "store/MessageRows.h"

#include <functional>
#include <memory>
#include <string>

namespace palvo {

class Connection;
class Edition;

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
    }; // after every row and conversation
    // Where a conversation's rows come from and how an attachment is tested: none, the linear
    // plan and the Downloaded folder opened once for each thread that tests. Tests put the
    // selections per conversation and the test of each whole path in their place, which must
    // give the same pages; the test is called from two threads, possibly at once.
    std::function<std::unique_ptr<MessageRows>(Connection&)> rowsOf = {};
    AttachmentTest attachmentTest = {};
};

// Runs the export of the classic pages on an open connection. The counters are reset first and
// raised as pages are built; an error ends the run with the pages written so far kept.
void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters);

// The same run writing another edition's pages.
void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters, Edition& edition);

} // namespace palvo
