#include "store/LinearPlan.h"

#include "platform/AsciiCase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/MessageStore.h"

#include <algorithm>
#include <charconv>

namespace palvo {

namespace {

std::string groupKey(std::string_view attachmentGroup, const std::string& contactKey) {
    std::string key = foldedAscii(attachmentGroup);
    key += '\0';
    key += contactKey;
    return key;
}

bool hasTextAffinity(std::string_view declaredType) {
    const std::string type = foldedAscii(declaredType);
    if (type.find("int") != std::string::npos)
        return false;
    return type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
           type.find("text") != std::string::npos;
}

// Well-formed UTF-8 without NUL: text that the engine's LIKE compares character for character
// as it is stored. It stops at a NUL and reads malformed sequences as U+FFFD.
bool isPlainText(std::string_view text) {
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead == 0)
            return false;
        if (lead < 0x80) {
            ++at;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || lead > 0xF4 || at + length > text.size())
            return false;
        std::uint32_t code = lead & (0x7F >> length);
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3F);
        }
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)) ||
            (code >= 0xD800 && code <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

std::int64_t integerOf(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

std::unique_ptr<LinearPlan> LinearPlan::build(Connection& connection) {
    auto plan = std::unique_ptr<LinearPlan>(new LinearPlan(connection));
    try {
        if (!plan->readable())
            return nullptr;
        plan->byIndex_ = plan->selectsByIndex() && plan->countRows();
        if (!plan->byIndex_ && !plan->planRows())
            return nullptr;
    } catch (const DatabaseError&) {
        return nullptr;
    }
    return plan;
}

// The columns and rowids this reads, and how the engine's LIKE treats what it cannot see as
// text.
bool LinearPlan::readable() {
    for (Selection columns(connection_, "PRAGMA table_info(MessageEntities)"); !columns.eof();
         columns.next()) {
        const std::string name = foldedAscii(columns.asTextView("name"));
        if (name == "rowid" || name == "_rowid_" || name == "oid")
            return false; // the name would stand for the column, not for the row
        if (name == "contactnumber")
            textContactColumn_ = hasTextAffinity(columns.asTextView("type"));
    }
    // Fails for a table WITHOUT ROWID or without one of the columns: the plain way then
    // raises the store's own error where it arises.
    Selection(connection_, "SELECT rowid, ContactNumber, AttachmentGroup, TimeStampUnixTime "
                           "FROM MessageEntities WHERE 0");
    Selection probe(connection_, "SELECT X'61' LIKE 'a' ESCAPE '\\' AS Matches");
    blobsMatch_ = probe.asInteger("Matches") != 0;
    likePatternLimit_ = connection_.likePatternLimit();
    return true;
}

// The client's index serves a contact's rows when ContactNumber holds text and an index leads
// with it in binary order.
bool LinearPlan::selectsByIndex() const {
    if (!textContactColumn_)
        return false;
    for (Selection indexes(connection_, "PRAGMA index_list(MessageEntities)"); !indexes.eof();
         indexes.next()) {
        if (indexes.asInteger("partial"))
            continue;
        Selection leading(connection_,
                          "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE seqno = 0",
                          {indexes.asText("name")});
        if (!leading.eof() && foldedAscii(leading.asTextView("name")) == "contactnumber" &&
            foldedAscii(leading.asTextView("coll")) == "binary")
            return true;
    }
    return false;
}

bool LinearPlan::countGroupRow(const Selection& row, const std::string& contactKey) {
    const std::string_view group = row.asTextView("AttachmentGroup");
    if (group.empty() || (!blobsMatch_ && row.asTextView("GroupType") == "blob"))
        return true;
    if (!isPlainText(group))
        return false;
    ++groupSizes_[groupKey(group, contactKey)];
    return true;
}

bool LinearPlan::countRows() {
    for (Selection rows(connection_, "SELECT ContactNumber, AttachmentGroup, "
                                     "typeof(ContactNumber) AS ContactType, "
                                     "typeof(AttachmentGroup) AS GroupType FROM MessageEntities");
         !rows.eof(); rows.next()) {
        const std::string_view contact = rows.asTextView("ContactNumber");
        if (contact.empty()) // a NULL or empty contact is never asked for
            continue;
        if (rows.asTextView("ContactType") == "blob") {
            if (!blobsMatch_)
                continue;
            rowsByContact_.clear();
            groupSizes_.clear();
            return false; // a blob equals no text: only the plan finds it as LIKE does
        }
        if (!isPlainText(contact))
            return false;
        const std::string contactKey = foldedAscii(contact);
        std::vector<std::string>& stored = rowsByContact_[contactKey].storedNumbers;
        if (std::find(stored.begin(), stored.end(), contact) == stored.end())
            stored.emplace_back(contact);
        if (!countGroupRow(rows, contactKey))
            return false;
    }
    return true;
}

bool LinearPlan::planRows() {
    // Sorting here, by the engine, keeps its order of values of mixed kinds and any collation
    // the client declared for the column; equal time stamps come in rowid order.
    std::unordered_map<std::string, std::vector<std::int64_t>> rowsByContact;
    for (Selection rows(connection_,
                        "SELECT rowid AS RowKey, ContactNumber, AttachmentGroup, "
                        "typeof(ContactNumber) AS ContactType, typeof(AttachmentGroup) "
                        "AS GroupType FROM MessageEntities "
                        "ORDER BY TimeStampUnixTime, rowid");
         !rows.eof(); rows.next()) {
        const std::string_view contact = rows.asTextView("ContactNumber");
        if (contact.empty() || (!blobsMatch_ && rows.asTextView("ContactType") == "blob"))
            continue;
        if (!isPlainText(contact))
            return false;
        const std::string contactKey = foldedAscii(contact);
        rowsByContact[contactKey].push_back(integerOf(rows.asTextView("RowKey")));
        if (!countGroupRow(rows, contactKey))
            return false;
    }

    // The plan lists every contact's rowids in message order, one contact after the other, so
    // that a contact's rows come from one statement walking a range of it. It lives in the
    // connection's TEMP database, never in the store.
    connection_.execute("CREATE TEMP TABLE IF NOT EXISTS PalvoLinearPlan "
                        "(Position INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL)");
    std::vector<std::int64_t> plan;
    std::int64_t position = 1;
    for (auto& [contactKey, rowids] : rowsByContact) {
        const auto count = static_cast<std::int64_t>(rowids.size());
        Rows& rows = rowsByContact_[contactKey];
        rows.first = position;
        rows.last = position + count - 1;
        position += count;
        plan.insert(plan.end(), rowids.begin(), rowids.end());
        std::vector<std::int64_t>().swap(rowids);
    }
    connection_.execute("DELETE FROM temp.PalvoLinearPlan");
    connection_.executeForEach("INSERT INTO temp.PalvoLinearPlan (RowKey) VALUES (?1)", plan);
    return true;
}

bool LinearPlan::matchesAsLiteral(std::string_view value) const {
    // The engine refuses a LIKE pattern longer than its limit; the plain way meets that error.
    return isPlainText(value) &&
           static_cast<std::int64_t>(likeLiteralLength(value)) <= likePatternLimit_;
}

std::unique_ptr<Selection> LinearPlan::messagesOf(const std::string& contactNumber) {
    if (!matchesAsLiteral(contactNumber))
        return std::make_unique<MessageSelection>(connection_, contactNumber);
    const auto found = rowsByContact_.find(foldedAscii(contactNumber));
    if (found == rowsByContact_.end())
        return nullptr;
    const Rows& rows = found->second;
    if (byIndex_) {
        // COLLATE BINARY: the column's own collation (RTRIM, NOCASE) would find other values.
        std::string sql = "SELECT * FROM MessageEntities WHERE ContactNumber COLLATE BINARY IN (?1";
        for (std::size_t i = 2; i <= rows.storedNumbers.size(); ++i)
            sql += ", ?" + std::to_string(i);
        return std::make_unique<Selection>(connection_, sql + ") ORDER BY TimeStampUnixTime, rowid",
                                           rows.storedNumbers);
    }
    return std::make_unique<Selection>(
        connection_,
        "SELECT Message.* FROM temp.PalvoLinearPlan AS Plan CROSS JOIN MessageEntities AS Message "
        "ON Message.rowid = Plan.RowKey WHERE Plan.Position BETWEEN ?1 AND ?2 ORDER BY "
        "Plan.Position",
        std::vector<std::string>{std::to_string(rows.first), std::to_string(rows.last)});
}

std::int64_t LinearPlan::groupSize(const std::string& attachmentGroup,
                                   const std::string& contactNumber) {
    if (!matchesAsLiteral(attachmentGroup) || !matchesAsLiteral(contactNumber))
        return GroupSelection(connection_, attachmentGroup, contactNumber).rowCount();
    const auto found = groupSizes_.find(groupKey(attachmentGroup, foldedAscii(contactNumber)));
    return found == groupSizes_.end() ? 0 : found->second;
}

} // namespace palvo
