#include "export/MessageIndex.h"

#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/Selection.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace palvo {

namespace {

// The key under which LIKE without wildcards finds a value: ASCII letters folded, nothing else.
std::string likeKey(std::string_view text) {
    std::string key(text);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

std::string groupKey(std::string_view attachmentGroup, const std::string& contactKey) {
    std::string key = likeKey(attachmentGroup);
    key += '\0';
    key += contactKey;
    return key;
}

bool hasTextAffinity(const std::string& declaredType) {
    const std::string type = likeKey(declaredType);
    if (type.find("int") != std::string::npos)
        return false;
    return type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
           type.find("text") != std::string::npos;
}

} // namespace

std::unique_ptr<MessageIndex> MessageIndex::build(Connection& connection) {
    auto index = std::unique_ptr<MessageIndex>(new MessageIndex);
    try {
        // The engine's LIKE may or may not see a blob as its bytes; ask it once.
        index->blobsMatch_ = Selection(connection, "SELECT X'61' LIKE 'a' ESCAPE '\\' AS Matches")
                                 .asInteger("Matches") != 0;
        index->byIndex_ = selectsByIndex(connection) && index->countRows(connection);
        if (!index->byIndex_)
            index->planRows(connection);
    } catch (const DatabaseError&) {
        return nullptr;
    }
    return index;
}

bool MessageIndex::selectsByIndex(Connection& connection) {
    bool textColumn = false;
    for (Selection columns(connection, "PRAGMA table_info(MessageEntities)"); !columns.eof();
         columns.next())
        if (likeKey(columns.asTextView("name")) == "contactnumber")
            textColumn = hasTextAffinity(columns.asText("type"));
    if (!textColumn)
        return false;
    for (Selection indexes(connection, "PRAGMA index_list(MessageEntities)"); !indexes.eof();
         indexes.next()) {
        if (indexes.asInteger("partial"))
            continue;
        Selection leading(connection,
                          "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE seqno = 0",
                          {indexes.asText("name")});
        if (!leading.eof() && likeKey(leading.asTextView("name")) == "contactnumber" &&
            likeKey(leading.asTextView("coll")) == "binary")
            return true;
    }
    return false;
}

void MessageIndex::countGroupRow(const Selection& row, const std::string& contactKey) {
    const std::string_view group = row.asTextView("AttachmentGroup");
    if (!group.empty() && (blobsMatch_ || row.asTextView("GroupType") != "blob"))
        ++groupSizes_[groupKey(group, contactKey)];
}

bool MessageIndex::countRows(Connection& connection) {
    // TimeStampUnixTime is named so that a store without it fails here, as a selection per
    // contact would, and not at the first contact that has messages.
    for (Selection rows(connection, "SELECT ContactNumber, AttachmentGroup, TimeStampUnixTime, "
                                    "typeof(ContactNumber) AS ContactType, "
                                    "typeof(AttachmentGroup) AS GroupType FROM MessageEntities");
         !rows.eof(); rows.next()) {
        if (rows.asTextView("ContactType") == "blob") {
            if (!blobsMatch_)
                continue;
            rowsByContact_.clear();
            groupSizes_.clear();
            return false; // a blob equals no text: only the plan finds it as LIKE does
        }
        const std::string_view contact = rows.asTextView("ContactNumber");
        if (contact.empty())
            continue; // a NULL or empty contact is never asked for
        const std::string contactKey = likeKey(contact);
        std::vector<std::string>& stored = rowsByContact_[contactKey].storedNumbers;
        if (std::find(stored.begin(), stored.end(), contact) == stored.end())
            stored.emplace_back(contact);
        countGroupRow(rows, contactKey);
    }
    return true;
}

void MessageIndex::planRows(Connection& connection) {
    // Sorting here, by the engine, keeps its order of values of mixed kinds and any collation
    // the client declared for the column; rows with equal time stamps keep the table's order,
    // as the selection per contact gives them.
    std::unordered_map<std::string, std::vector<std::int64_t>> rowsByContact;
    for (Selection rows(connection,
                        "SELECT rowid AS RowKey, ContactNumber, AttachmentGroup, "
                        "typeof(ContactNumber) AS ContactType, typeof(AttachmentGroup) AS "
                        "GroupType FROM MessageEntities ORDER BY TimeStampUnixTime, rowid");
         !rows.eof(); rows.next()) {
        const std::string_view contact = rows.asTextView("ContactNumber");
        if (contact.empty() || (!blobsMatch_ && rows.asTextView("ContactType") == "blob"))
            continue;
        const std::string_view rowKey = rows.asTextView("RowKey");
        std::int64_t rowid = 0;
        std::from_chars(rowKey.data(), rowKey.data() + rowKey.size(), rowid);
        const std::string contactKey = likeKey(contact);
        rowsByContact[contactKey].push_back(rowid);
        countGroupRow(rows, contactKey);
    }

    // The plan lists every contact's rowids in message order, one contact after the other, so
    // that a contact's rows come from one statement walking a range of it. It lives in the
    // connection's TEMP database, never in the store.
    connection.execute("DROP TABLE IF EXISTS temp.PalvoMessagePlan;"
                       "CREATE TEMP TABLE PalvoMessagePlan (Position INTEGER PRIMARY KEY, "
                       "RowKey INTEGER NOT NULL);"
                       "BEGIN;");
    struct RollbackUnlessCommitted {
        Connection& connection;
        bool committed = false;
        ~RollbackUnlessCommitted() {
            if (!committed)
                try {
                    connection.execute("ROLLBACK");
                } catch (const DatabaseError&) {
                }
        }
    } transaction{connection};
    {
        // A selection runs its statement once when made; with ?1 unbound this adds nothing.
        Selection append(connection, "INSERT INTO temp.PalvoMessagePlan (RowKey) "
                                     "SELECT ?1 WHERE ?1 IS NOT NULL");
        std::int64_t position = 1;
        for (const auto& [contactKey, rowids] : rowsByContact) {
            const auto count = static_cast<std::int64_t>(rowids.size());
            Rows& rows = rowsByContact_[contactKey];
            rows.first = position;
            rows.last = position + count - 1;
            for (const std::int64_t rowid : rowids)
                append.rerun(rowid);
            position += count;
        }
    }
    connection.execute("COMMIT");
    transaction.committed = true;
}

std::unique_ptr<Selection> MessageIndex::messagesOf(Connection& connection,
                                                    std::string_view contactNumber) const {
    const auto found = rowsByContact_.find(likeKey(contactNumber));
    if (found == rowsByContact_.end())
        return nullptr;
    const Rows& rows = found->second;
    if (byIndex_) {
        std::string sql = "SELECT * FROM MessageEntities WHERE ContactNumber IN (?1";
        for (std::size_t i = 2; i <= rows.storedNumbers.size(); ++i)
            sql += ", ?" + std::to_string(i);
        return std::make_unique<Selection>(connection, sql + ") ORDER BY TimeStampUnixTime, rowid",
                                           rows.storedNumbers);
    }
    return std::make_unique<Selection>(
        connection,
        "SELECT Message.* FROM temp.PalvoMessagePlan AS Plan CROSS JOIN MessageEntities AS Message "
        "ON Message.rowid = Plan.RowKey WHERE Plan.Position BETWEEN ?1 AND ?2 ORDER BY "
        "Plan.Position",
        std::vector<std::string>{std::to_string(rows.first), std::to_string(rows.last)});
}

std::int64_t MessageIndex::groupSize(std::string_view attachmentGroup,
                                     std::string_view contactNumber) const {
    const auto found = groupSizes_.find(groupKey(attachmentGroup, likeKey(contactNumber)));
    return found == groupSizes_.end() ? 0 : found->second;
}

} // namespace palvo
