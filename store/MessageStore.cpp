#include "store/MessageStore.h"

namespace palvo {

std::string likeLiteral(std::string_view value) {
    std::string pattern;
    pattern.reserve(value.size());
    for (char c : value) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c;
    }
    return pattern;
}

ConversationSelection::ConversationSelection(Connection& connection)
    : Selection(connection, "SELECT * FROM ConversationEntities") {
}

MessageSelection::MessageSelection(Connection& connection, std::string_view contactNumber)
    : Selection(connection,
                "SELECT * FROM MessageEntities WHERE ContactNumber LIKE ?1 ESCAPE '\\' "
                "ORDER BY TimeStampUnixTime",
                {likeLiteral(contactNumber)}) {
}

GroupSelection::GroupSelection(Connection& connection, std::string_view attachmentGroup,
                               std::string_view contactNumber)
    : Selection(connection,
                "SELECT * FROM MessageEntities WHERE AttachmentGroup LIKE ?1 ESCAPE '\\' "
                "AND ContactNumber LIKE ?2 ESCAPE '\\'",
                {likeLiteral(attachmentGroup), likeLiteral(contactNumber)}) {
}

} // namespace palvo
