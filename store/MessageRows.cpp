/*
 * Picks the linear plan or, where none is built, selections that run a new statement on every
 * call.
 */
#include "store/MessageRows.h"

#include "store/LinearPlan.h"
#include "store/MessageStore.h"

namespace palvo {

std::unique_ptr<MessageRows> messageRowsOf(Connection& connection, MessagePlan plan) {
    if (plan == MessagePlan::linear) {
        if (std::unique_ptr<LinearPlan> linear = LinearPlan::build(connection))
            return linear;
    }
    return std::make_unique<SelectionsPerRow>(connection);
}

// A contact without rows gets a selection already at its end, not a null pointer.
std::unique_ptr<Selection> SelectionsPerRow::messagesOf(const std::string& contactNumber) {
    return std::make_unique<MessageSelection>(connection_, contactNumber);
}

// LIKE ignores ASCII case, so the groups "ab" and "AB" count as one.
std::int64_t SelectionsPerRow::groupSize(std::string_view attachmentGroup,
                                         std::string_view contactNumber) {
    return GroupSelection(connection_, attachmentGroup, contactNumber).rowCount();
}

} // namespace palvo
