// palvo-export: the export without a window, for scripts.
#include "archive/Editions.h"
#include "cli/CommandLine.h"
#include "cli/Console.h"
#include "cli/ProgressLine.h"
#include "cli/StoreToRead.h"
#include "export/ExportRun.h"
#include "form/CounterTexts.h"
#include "form/DocumentsFolder.h"
#include "form/ErrorText.h"
#include "form/StoreConnection.h"
#include "form/Unit_Common.h"
#include "platform/Environment.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"
#include "store/Connection.h"
#include "store/MessageStore.h"

#include <atomic>
#include <clocale>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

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

// The stop's exit status, after a line on what was written: the conversations whose pages were
// all written (one page each, but for the archive's parts).
int stopped(std::int32_t conversations, bool archive) {
    const char* const unit = archive ? (conversations == 1 ? "conversation" : "conversations")
                                     : (conversations == 1 ? "page" : "pages");
    writeError("palvo-export: stopped after " + std::to_string(conversations) + " " + unit + '\n');
    return stopStatus();
}

// Done, but some attachments could not be copied.
constexpr int copiesFailedStatus = 3;

// A copy that failed, as the list at the end names it: the file and the reason.
std::string notCopiedLine(const CopyFailure& failure) {
    using Failure = platform::FileCopyResult::Failure;
    std::string line = "palvo-export: not copied: \"" + failure.source + '"';
    if (failure.failure == Failure::target || failure.failure == Failure::write)
        line += " to \"" + failure.target + '"';
    line += ": ";
    line += failure.failure == Failure::notAFile ? "not a regular file" : reasonText(failure.code);
    return line + '\n';
}

int failWith(const std::string& message) {
    writeError("palvo-export: " + message + '\n');
    return 1;
}

// An error of the run, as the window's error report words it.
int fail(const std::string& message) {
    return failWith(errorReportText(message));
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

// The first of the numbers that no conversation of the store has, if any.
std::optional<std::string> unknownConversation(Connection& connection,
                                               const std::vector<std::string>& numbers) {
    if (numbers.empty())
        return std::nullopt;
    std::set<std::string> stored;
    for (ConversationSelection conversations(connection); !conversations.eof();
         conversations.next())
        stored.insert(conversations.asText("ContactNumber"));
    for (const std::string& number : numbers)
        if (!stored.contains(number))
            return number;
    return std::nullopt;
}

EditionChoice editionOf(const Options& options, const std::string& store) {
    EditionChoice choice;
    if (!options.archive) {
        choice.withAttachments = options.withAttachments;
        choice.withIndex = options.index;
        return choice;
    }
    choice.kind = EditionChoice::Kind::archive;
    ArchiveSettings& archive = choice.archive;
    archive.partSize = options.partSize;
    archive.clock.utc = options.utc;
    archive.search = options.search;
    archive.storeFile = platform::absolutePath(store);
    archive.program = "palvo-export " + GetAppVersion();
    archive.conversations = options.conversations;
    archive.since = options.since;
    archive.until = options.until;
    return choice;
}

int run(const Options& options) {
    std::string store;
    if (options.store) {
        store = *options.store;
    } else {
        const std::string appData = platform::appDataFolder();
        const std::string homePath = platform::homePathFolder();
        std::optional<std::string> found = foundStore(appData, homePath);
        if (!found)
            return failWith(noStoreText(appData, homePath));
        store = std::move(*found);
    }
    ExportSettings settings;
    // Absolute, as the window's: the pages link to attachments by this path.
    settings.dbPath = folderOf(platform::absolutePath(store));
    settings.outputPath = options.output.value_or(documentsFolder());

    Connection connection;
    const RunningConnection interruptible(connection);
    const std::optional<std::string> failure = openStore(connection, store);
    if (stopStatus())
        return stopped(0, options.archive);
    if (failure) {
        failWith(cannotOpenStoreText(store, *failure));
        if (const std::optional<std::string> meaning = cannotOpenStoreMeaning(*failure))
            writeError("palvo-export: " + *meaning + '\n');
        return 1;
    }

    ExportCounters counters;
    std::unique_ptr<ProgressLine> line;
    std::optional<RunEdition> edition;
    std::int32_t conversationsWritten = 0;
    try {
        // Before anything is written: a number the user mistyped selects nothing.
        if (const std::optional<std::string> unknown =
                unknownConversation(connection, options.conversations)) {
            writeError("palvo-export: no conversation has the contact number \"" + *unknown +
                       "\"\n");
            return 2;
        }
        edition.emplace(editionOf(options, store), settings.dbPath, settings.outputPath,
                        settings.clock);
        if (const ArchiveEdition* archive = edition->archive())
            if (const std::optional<std::string>& begun = archive->interruptedUpdate())
                writeError("palvo-export: the last update of the archive, begun " + *begun +
                           ", was interrupted; this run completes it\n");
        const CopyTotals* copyTotals = edition->copies() ? &edition->copies()->totals() : nullptr;
        if (!options.quiet && standardErrorIsTerminal() && prepareTerminal()) {
            line = std::make_unique<ProgressLine>(
                stderr, ConversationSelection(connection).rowCount(), counters, copyTotals);
        }
        settings.progress = [&](ExportStep step) {
            // After a conversation's step its pages are written, also where a stop ends the run.
            if (step == ExportStep::conversation)
                conversationsWritten = counters.countConv;
            if (stopStatus())
                throw Stopped{};
            if (line)
                line->advance(step);
        };
        exportConversations(connection, settings, counters, edition->edition());
    } catch (const ArchiveSettingError& error) {
        if (line)
            line->clear();
        writeError("palvo-export: " + std::string(error.what()) + '\n');
        return 2;
    } catch (const Stopped&) {
        if (line)
            line->clear();
        return stopped(conversationsWritten, options.archive);
    } catch (const std::exception& error) {
        if (line)
            line->clear();
        // An error of the engine's interrupted step is the stop request's doing.
        if (stopStatus())
            return stopped(conversationsWritten, options.archive);
        return fail(error.what());
    }
    if (line)
        line->clear();
    const AttachmentCopies* copies = edition->copies();
    // A file gone before its copy is shown as still on the server.
    if (copies)
        counters.countFilesServer += static_cast<std::int32_t>(copies->totals().gone);
    writeOut(totalsLine(counters) + '\n');
    if (const ArchiveEdition* archive = edition->archive())
        writeError(archiveTotalsLine(archive->added(), archive->keptNotInStore()) + '\n');
    if (!copies)
        return 0; // a stop request after the last page found nothing left to stop
    const CopyTotals& totals = copies->totals();
    writeError("Vedlegg kopiert: " + std::to_string(totals.filesCopied) + " (" +
               std::to_string(totals.bytesCopied) +
               " byte)  Allerede oppdatert: " + std::to_string(totals.upToDate) +
               "  Ikke kopiert: " + std::to_string(totals.failed) + '\n');
    const std::vector<CopyFailure>& failures = copies->failures();
    for (const CopyFailure& notCopied : failures)
        writeError(notCopiedLine(notCopied));
    return failures.empty() ? 0 : copiesFailedStatus;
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
