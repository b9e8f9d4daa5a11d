// palvo-export: the export without a window, for scripts.
#include "cli/CommandLine.h"
#include "cli/ProgressLine.h"
#include "export/ExportRun.h"
#include "frontend/DocumentsFolder.h"
#include "frontend/ErrorText.h"
#include "frontend/StoreLocation.h"
#include "frontend/Unit_Common.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/MessageStore.h"

#include <clocale>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unistd.h>

namespace palvo::cli {
namespace {

volatile std::sig_atomic_t stopSignal = 0;

extern "C" void requestStop(int signal) {
    stopSignal = signal;
}

// Ends the run at the next message row or conversation; the page being built is dropped.
struct Stopped {};

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    action.sa_flags = SA_RESTART; // a write or read in progress goes on; the run stops after it
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

int fail(const std::string& message) {
    std::cerr << "palvo-export: " << errorReportText(message) << '\n';
    return 1;
}

int run(const Options& options) {
    const std::string store = options.store.value_or(storeFileIn(clientStoreLocation().dbPath));
    ExportSettings settings;
    // Absolute, as the window's: the pages link to attachments by this path.
    settings.dbPath = std::filesystem::absolute(store).parent_path().string();
    settings.outputPath = options.output.value_or(documentsFolder());

    Connection connection;
    try {
        connection.open(store);
    } catch (const DatabaseError& error) {
        return fail(std::string("Exception raised with message") + error.what());
    }

    ExportCounters counters;
    std::unique_ptr<ProgressLine> line;
    try {
        if (!options.quiet && ::isatty(STDERR_FILENO))
            line = std::make_unique<ProgressLine>(
                stderr, ConversationSelection(connection).rowCount(), counters);
        settings.progress = [&line](ExportStep step) {
            if (stopSignal)
                throw Stopped{};
            if (line)
                line->advance(step);
        };
        exportConversations(connection, settings, counters);
    } catch (const Stopped&) {
        if (line)
            line->clear();
        return 128 + stopSignal;
    } catch (const std::exception& error) {
        if (line)
            line->clear();
        return fail(error.what());
    }
    if (line)
        line->clear();
    std::cout << "Samtaler: " << counters.countConv << "  Meldinger: " << counters.countMsg
              << "  Filer: " << counters.countFiles
              << "  Filer på server: " << counters.countFilesServer << std::endl;
    return 0; // a signal after the last page found nothing left to stop
}

} // namespace
} // namespace palvo::cli

int main(int argc, char** argv) {
    using namespace palvo::cli;
    std::setlocale(LC_ALL, "");
    Options options;
    try {
        options = parseArguments(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "palvo-export: " << error.message << '\n' << usageText;
        return 2;
    }
    if (options.help) {
        std::cout << helpText;
        return 0;
    }
    if (options.version) {
        std::cout << "palvo-export " << palvo::GetAppVersion() << '\n';
        return 0;
    }
    installStopHandlers();
    return run(options);
}
