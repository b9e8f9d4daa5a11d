// How a run reaches each conversation's message rows and each attachment group's size: through
// the linear plan where it answers exactly, otherwise through a selection per conversation and
// per grouped row. Both give the same rows in the same order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace palvo {

class Connection;
class Selection;

class MessageRows {
public:
    virtual ~MessageRows() = default;

    // A contact's message rows with all their columns, in ascending order of TimeStampUnixTime;
    // nothing when the contact has none.
    virtual std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) = 0;

    // The number of a contact's rows in an attachment group.
    virtual std::int64_t groupSize(std::string_view attachmentGroup,
                                   std::string_view contactNumber) = 0;
};

enum class MessagePlan {
    linear,   // one pass over the messages first, then look-ups by contact and group
    rowByRow, // a selection per conversation and per grouped row
};

// The rows of an open connection by the plan asked for; the linear plan falls back to
// selections per conversation where it cannot answer for the store exactly.
std::unique_ptr<MessageRows> messageRowsOf(Connection& connection, MessagePlan plan);

// A message selection per conversation and a group selection per grouped row.
class SelectionsPerRow : public MessageRows {
public:
    explicit SelectionsPerRow(Connection& connection) : connection_(connection) {}
    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override;
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) override;

private:
    Connection& connection_;
};

} // namespace palvo
