// What one export run on a fixture store comes to: its error, counters, steps and pages, for
// comparing the linear plan with the selections per conversation.
#pragma once

#include "export/ExportRun.h"
#include "platform/DownloadedFolder.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "store/MessageRows.h"
#include "store/Selection.h"
#include "tests/fixtures/StoreFolder.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace palvo::test {

struct Outcome {
    std::string error;
    ExportCounters counters;
    std::vector<ExportStep> steps;
    std::string pages; // the export folder's snapshot
};

// The plain way of exporting, to compare the linear plan with: the selections per conversation
// and per grouped row, and each attachment tested by its whole path, as the linear plan's
// folder test must answer.
inline void plainWay(ExportSettings& settings) {
    settings.rowsOf = [](Connection& connection) {
        return messageRowsOf(connection, MessagePlan::rowByRow);
    };
    settings.attachmentTest = [dbPath = settings.dbPath](std::string_view serverId,
                                                         std::string_view fileName) {
        return platform::fileExists(platform::attachmentPath(dbPath, serverId, fileName));
    };
}

// The linear plan's rows, with a client's change committed just before one contact's rows are
// asked for: after the first pass, and before that conversation's snapshot begins, on whichever
// thread reads the rows.
class ChangedBeforeRows : public MessageRows {
public:
    ChangedBeforeRows(Connection& connection, std::string contactNumber,
                      std::function<void()> change)
        : rows_(messageRowsOf(connection, MessagePlan::linear)),
          contactNumber_(std::move(contactNumber)), change_(std::move(change)) {}

    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override {
        if (contactNumber == contactNumber_ && change_)
            std::exchange(change_, {})();
        return rows_->messagesOf(contactNumber);
    }
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) override {
        return rows_->groupSize(attachmentGroup, contactNumber);
    }

private:
    std::unique_ptr<MessageRows> rows_;
    std::string contactNumber_;
    std::function<void()> change_;
};

inline void changeBeforeRowsOf(ExportSettings& settings, const std::string& contactNumber,
                               std::function<void()> change) {
    settings.rowsOf = [contactNumber, change](Connection& connection) {
        return std::make_unique<ChangedBeforeRows>(connection, contactNumber, change);
    };
}

// onStep runs at every progress step, after the step is recorded.
inline Outcome exportWith(MessagePlan plan, StoreFolder& store,
                          const std::function<void(ExportStep)>& onStep = {}) {
    TempFolder output;
    Outcome outcome;
    ExportSettings settings{utf8(store.folder.path()), utf8(output.path()), fixedClock(),
                            [&](ExportStep step) {
                                outcome.steps.push_back(step);
                                if (onStep)
                                    onStep(step);
                            }};
    if (plan == MessagePlan::rowByRow)
        plainWay(settings);
    try {
        exportConversations(store.connection, settings, outcome.counters);
    } catch (const Error& error) {
        outcome.error = error.what();
    }
    if (std::filesystem::exists(output.path() / "Palvo-eksport"))
        outcome.pages = folderSnapshot(output.path() / "Palvo-eksport");
    return outcome;
}

} // namespace palvo::test
