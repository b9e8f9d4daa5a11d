// palvo-export: the export without a window, for scripts.
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ProgressLine.h"
#include "export/ExportRun.h"
#include "export/Handover.h"
#include "frontend/DocumentsFolder.h"
#include "frontend/ErrorText.h"
#include "frontend/StoreLocation.h"
#include "frontend/Unit_Common.h"
#include "platform/FileSystem.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/MessageStore.h"

#include <atomic>
#include <clocale>
#include <memory>

namespace palvo::cli {
namespace {

// Ends the run at the next message row or conversation; the page being built is dropped.
struct Stopped {};

// The connection a stop request interrupts, so that a long step of the engine (the first pass
// over the messages, say) ends at once rather than at the next row.
std::atomic<Connection*> running{nullptr};

void interruptRunning() noexcept {
    if (Connection* connection = running.load())
        connection->interrupt();
}

// Clears the connection for the stop handler before it closes.
struct RunningConnection {
    explicit RunningConnection(Connection& connection) { running.store(&connection); }
    ~RunningConnection() { running.store(nullptr); }
};

int fail(const std::string& message) {
    writeError("palvo-export: " + errorReportText(message) + '\n');
    return 1;
}

// The folder of an absolute file name, without its last separator unless that is all there is
// above the name (a root or a drive).
std::string folderOf(const std::string& file) {
    std::string folder = platform::folderPart(file);
    if (folder.size() > 1 && folder.back() == platform::pathSeparator &&
        folder[folder.size() - 2] != ':')
        folder.pop_back();
    return folder;
}

int run(const Options& options) {
    const std::string store = options.store.value_or(storeFileIn(clientStoreLocation().dbPath));
    ExportSettings settings;
    // Absolute, as the window's: the pages link to attachments by this path.
    settings.dbPath = folderOf(platform::absolutePath(store));
    settings.outputPath = options.output.value_or(documentsFolder());

    Connection connection;
    const RunningConnection interruptible(connection);
    try {
        connection.open(store);
    } catch (const DatabaseError& error) {
        if (stopStatus())
            return stopStatus();
        return fail(std::string("Exception raised with message") + error.what());
    }
    if (stopStatus())
        return stopStatus();

    ExportCounters counters;
    std::unique_ptr<ProgressLine> line;
    Handover handover(settings.dbPath, exportFolderOf(settings.outputPath), options.withAttachments,
                      options.index);
    if (options.withAttachments || options.index)
        settings.observer = &handover;
    try {
        if (!options.quiet && standardErrorIsTerminal() && prepareTerminal()) {
            line =
                std::make_unique<ProgressLine>(stderr, ConversationSelection(connection).rowCount(),
                                               counters, handover.copyTotals());
        }
        settings.progress = [&line](ExportStep step) {
            if (stopStatus())
                throw Stopped{};
            if (line)
                line->advance(step);
        };
        exportConversations(connection, settings, counters);
        handover.finish(settings.clock);
    } catch (const Stopped&) {
        if (line)
            line->clear();
        return stopStatus();
    } catch (const std::exception& error) {
        if (line)
            line->clear();
        // An error of the engine's interrupted step is the stop request's doing.
        if (stopStatus())
            return stopStatus();
        return fail(error.what());
    }
    if (line)
        line->clear();
    writeOut("Samtaler: " + std::to_string(counters.countConv) + "  Meldinger: " +
             std::to_string(counters.countMsg) + "  Filer: " + std::to_string(counters.countFiles) +
             "  Filer på server: " + std::to_string(counters.countFilesServer) + '\n');
    if (const CopyTotals* copies = handover.copyTotals())
        writeError("Vedlegg kopiert: " + std::to_string(copies->filesCopied) + " (" +
                   std::to_string(copies->bytesCopied) +
                   " byte)  Allerede oppdatert: " + std::to_string(copies->upToDate) + '\n');
    return 0; // a stop request after the last page found nothing left to stop
}

} // namespace
} // namespace palvo::cli

int main(int argc, char** argv) {
    using namespace palvo::cli;
    std::setlocale(LC_ALL, "");
    Options options;
    try {
        options = parseArguments(programArguments(argc, argv));
    } catch (const UsageError& error) {
        writeError("palvo-export: " + error.message + '\n' + usageText);
        return 2;
    }
    if (options.help) {
        writeOut(helpText());
        return 0;
    }
    if (options.version) {
        writeOut("palvo-export " + palvo::GetAppVersion() + '\n');
        return 0;
    }
    installStopHandlers(interruptRunning);
    return run(options);
}
