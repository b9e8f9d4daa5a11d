// The three selections through which the export reaches the client's rows.
#pragma once

#include "store/Selection.h"

#include <string>
#include <string_view>

namespace palvo {

// A LIKE pattern that matches the value itself: "%", "_" and the escape character are escaped,
// ASCII letters still match without regard to case.
std::string likeLiteral(std::string_view value);

// The length of that pattern in bytes, without making it.
std::size_t likeLiteralLength(std::string_view value);

// Every conversation row, in the order the engine returns them.
class ConversationSelection : public Selection {
public:
    explicit ConversationSelection(Connection& connection);
};

// The statement of a message selection: one contact's rows, the contact's pattern bound as ?1.
extern const char* const messagesOfContactSql;

// One contact's message rows in ascending order of TimeStampUnixTime.
class MessageSelection : public Selection {
public:
    MessageSelection(Connection& connection, std::string_view contactNumber);
};

// One contact's rows of one attachment group; only its row count is used.
class GroupSelection : public Selection {
public:
    GroupSelection(Connection& connection, std::string_view attachmentGroup,
                   std::string_view contactNumber);
};

} // namespace palvo
