/*
 * Builds the export's selections; contact and group values are bound as LIKE patterns whose
 * wildcards likeLiteral() escapes.
 */
#include "store/MessageStore.h"

#include <algorithm>

namespace palvo {

namespace {
// The backslash belongs here because the statements name it in ESCAPE: left single, it would
// change how the character after it is matched.
bool needsEscape(char c) {
    return c == '%' || c == '_' || c == '\\';
}
} // namespace

std::size_t likeLiteralLength(std::string_view value) {
    // One extra byte for each escaped character: "5%_a" has 4 bytes and its pattern "5\%\_a" has
    // 6.
    return value.size() +
           static_cast<std::size_t>(std::count_if(value.begin(), value.end(), needsEscape));
}

std::string likeLiteral(std::string_view value) {
    std::string pattern;
    pattern.reserve(value.size());
    for (char c : value) {
        if (needsEscape(c))
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

ConversationSelection::ConversationSelection(Connection& connection)
    : Selection(connection, "SELECT * FROM ConversationEntities") {
}

// Rows with equal time stamps come in no order that this statement fixes.
const char* const messagesOfContactSql =
    "SELECT * FROM MessageEntities WHERE ContactNumber LIKE ?1 ESCAPE '\\' "
    "ORDER BY TimeStampUnixTime";

MessageSelection::MessageSelection(Connection& connection, std::string_view contactNumber)
    : Selection(connection, messagesOfContactSql, {likeLiteral(contactNumber)}) {
}

// The patterns bind by position: the group as ?1, the contact as ?2.
GroupSelection::GroupSelection(Connection& connection, std::string_view attachmentGroup,
                               std::string_view contactNumber)
    : Selection(connection,
                "SELECT * FROM MessageEntities WHERE AttachmentGroup LIKE ?1 ESCAPE '\\' "
                "AND ContactNumber LIKE ?2 ESCAPE '\\'",
                {likeLiteral(attachmentGroup), likeLiteral(contactNumber)}) {
}

} // namespace palvo
