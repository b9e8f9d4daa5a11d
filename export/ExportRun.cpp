#include "export/ExportRun.h"

#include "export/ClassicEdition.h"
#include "export/MessageBlocks.h"
#include "platform/DownloadedFolder.h"
#include "platform/FileSystem.h"
#include "store/DatabaseError.h"
#include "store/MessageStore.h"
#include "store/RowFeed.h"

#include <exception>
#include <optional>
#include <utility>
#include <vector>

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

namespace {

struct ConversationRow {
    std::string firstName;
    std::string lastName;
    std::string contactNumber;
    std::string organization;
};

struct ConversationRows {
    std::vector<ConversationRow> rows;
    std::exception_ptr failure; // what ended the reading, raised once the rows before it are done
};

// Every conversation row, read before the first page: in rollback-journal mode an open
// selection holds the store's read lock, and the client cannot commit while it is held. An
// error on the way is kept and raised where walking the selection would have met it.
ConversationRows readConversations(Connection& connection) {
    ConversationRows read;
    ConversationSelection conversations(connection);
    try {
        for (; !conversations.eof(); conversations.next()) {
            // Read one after the other: a missing column is named in the order they are read.
            ConversationRow row;
            row.firstName = conversations.asText("ContactFirstName");
            row.lastName = conversations.asText("ContactLastName");
            row.contactNumber = conversations.asText("ContactNumber");
            row.organization = conversations.asText("ContactOrganization");
            read.rows.push_back(std::move(row));
        }
    } catch (const DatabaseError&) {
        read.failure = std::current_exception();
    }
    return read;
}

} // namespace

void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters) {
    ClassicEdition edition(settings.dbPath, settings.outputPath, settings.clock);
    exportConversations(connection, settings, counters, edition);
}

void exportConversations(Connection& connection, const ExportSettings& settings,
                         ExportCounters& counters, Edition& edition) {
    counters = ExportCounters{};
    const ConversationRows conversations = readConversations(connection);
    // Made after the conversations were read: every message of a conversation read is in it.
    std::unique_ptr<MessageRows> rows;
    if (!conversations.rows.empty())
        rows = settings.rowsOf ? settings.rowsOf(connection)
                               : messageRowsOf(connection, MessagePlan::linear);
    std::vector<std::string> exported;
    for (const ConversationRow& conversation : conversations.rows)
        if (edition.exports(conversation.contactNumber))
            exported.push_back(conversation.contactNumber);
    // From here on only the feed's thread reads the store, while this one builds the pages.
    std::optional<RowFeed> feed;
    if (rows)
        feed.emplace(*rows, std::move(exported));
    // One opening of the Downloaded folder for each thread that tests in it.
    platform::DownloadedFolder downloaded(settings.dbPath);
    platform::DownloadedFolder downloadedForTester(settings.dbPath);
    const auto testIn = [&settings](platform::DownloadedFolder& folder) -> AttachmentTest {
        if (settings.attachmentTest)
            return settings.attachmentTest;
        return [&folder](std::string_view serverId, std::string_view fileName) {
            return folder.holdsFile(serverId, fileName);
        };
    };
    AttachmentBatches batches(testIn(downloaded), testIn(downloadedForTester));
    CountedEntries counted(counters, edition);
    MessageBlocks blocks(
        counted,
        [&feed](std::string_view group, std::string_view contact) {
            return feed->groupSize(group, contact);
        },
        testIn(downloaded));
    blocks.keepBlocks(edition.blockChoice());
    blocks.testInBatches(batches);

    for (const ConversationRow& conversation : conversations.rows) {
        if (edition.exports(conversation.contactNumber)) {
            edition.beginConversation(contactTitle(conversation.firstName, conversation.lastName,
                                                   conversation.contactNumber,
                                                   conversation.organization),
                                      conversation.contactNumber);
            ++counters.countConv;
            AddMessageBlocks(blocks, *feed, settings.progress);
            edition.endConversation();
        }
        settings.progress(ExportStep::conversation);
    }
    if (conversations.failure)
        std::rethrow_exception(conversations.failure);
    edition.finish();
}

} // namespace palvo
