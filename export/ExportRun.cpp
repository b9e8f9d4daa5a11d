#include "export/ExportRun.h"

#include "export/ExportObserver.h"
#include "export/MessageBlocks.h"
#include "export/PageFile.h"
#include "export/PageFrame.h"
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"
#include "platform/StagedFile.h"
#include "store/MessageStore.h"

#include <utility>

namespace palvo {

std::string contactTitle(const std::string& firstName, const std::string& lastName,
                         const std::string& number, const std::string& organization) {
    const std::string prefix =
        firstName.empty() && lastName.empty() ? "(" : firstName + " " + lastName + " (";
    return prefix + number + ") " + organization;
}

std::string exportFolderOf(const std::string& outputPath) {
    return outputPath + platform::pathSeparator + "Palvo-eksport";
}

void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters) {
    counters = ExportCounters{};
    const std::string exportFolder = exportFolderOf(settings.outputPath);
    PageLines pageLines;
    PageFileNames fileNames;
    bool firstPage = true;
    ConversationSelection conversations(connection);
    // Made while the conversation selection is open, so both read the store as of one moment.
    const std::unique_ptr<MessageRows> rows = messageRowsOf(connection, settings.plan);
    // The plain way tests each attachment by its whole path, as the linear plan's folder test
    // must answer; the oracle test compares the two ways.
    platform::DownloadedFolder downloaded(settings.dbPath);
    AttachmentTest isDownloaded = [&downloaded](const std::string& serverId,
                                                const std::string& fileName) {
        return downloaded.holdsFile(serverId, fileName);
    };
    if (settings.plan == MessagePlan::rowByRow)
        isDownloaded = [&settings](const std::string& serverId, const std::string& fileName) {
            return platform::fileExists(attachmentPath(settings.dbPath, serverId, fileName));
        };
    MessageBlocks blocks(
        settings.dbPath, settings.clock, counters,
        [&rows](const std::string& group, const std::string& contact) {
            return rows->groupSize(group, contact);
        },
        std::move(isDownloaded), settings.observer);

    for (; !conversations.eof(); conversations.next()) {
        pageLines.clear();
        appendPageHead(pageLines);
        // Read one after the other: a missing column is named in the order they are read.
        const std::string firstName = conversations.asText("ContactFirstName");
        const std::string lastName = conversations.asText("ContactLastName");
        const std::string contactNumber = conversations.asText("ContactNumber");
        const std::string title = contactTitle(firstName, lastName, contactNumber,
                                               conversations.asText("ContactOrganization"));
        if (!contactNumber.empty()) {
            appendHeading(pageLines, title);
            ++counters.countConv;
            AddMessageBlocks(blocks, *rows, contactNumber, settings.progress, pageLines);
            appendFooter(pageLines, settings.clock);
            platform::createFolders(exportFolder);
            // Temporary files that a run killed while writing a page left behind go first.
            if (std::exchange(firstPage, false))
                platform::removeStaleStagedFiles(exportFolder);
            const std::string fileName = fileNames.nameFor(title);
            writePageFile(exportFolder + platform::pathSeparator + fileName, pageLines);
            if (settings.observer)
                settings.observer->pageWritten(title, fileName);
        }
        settings.progress(ExportStep::conversation);
    }
}

} // namespace palvo
