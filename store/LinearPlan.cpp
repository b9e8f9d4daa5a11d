#include "store/LinearPlan.h"

#include "platform/AsciiCase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LikeText.h"
#include "store/MessageStore.h"

#include <algorithm>
#include <charconv>

namespace palvo {

namespace {

// The key of a contact's attachment group, built in a buffer that keeps its storage.
const std::string& groupKey(std::string& key, std::string_view attachmentGroup,
                            std::string_view contactKey) {
    key.assign(attachmentGroup);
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

std::int64_t integerOf(std::string_view text) {
    std::int64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// The columns a page reads from a message row; a store that lacks one of them is read whole, so
// that the missing column is named where the page first reads it.
constexpr const char* pageColumns[] = {"contactnumber", "timestampunixtime", "direction",
                                       "payload",       "attachmentgroup",   "filename",
                                       "serverid"};

std::string storedNumbersIn(std::size_t count) {
    std::string list = "ContactNumber COLLATE BINARY IN (?1";
    for (std::size_t i = 2; i <= count; ++i)
        list += ", ?" + std::to_string(i);
    return list + ")";
}

} // namespace

std::unique_ptr<LinearPlan> LinearPlan::build(Connection& connection) {
    auto plan = std::unique_ptr<LinearPlan>(new LinearPlan(connection));
    try {
        if (!plan->readable())
            return nullptr;
        plan->byIndex_ = plan->selectsByIndex();
        if (plan->byIndex_) {
            const Pass pass = plan->readRows();
            if (pass == Pass::unanswerable)
                return nullptr;
            if (pass == Pass::read)
                return plan;
            // A blob equals no text: only the plan of rowids finds it as LIKE does.
            plan->byIndex_ = false;
            plan->rowsByContact_.clear();
            plan->groupSizes_.clear();
        }
        if (!plan->planRows())
            return nullptr;
    } catch (const DatabaseError&) {
        return nullptr;
    }
    return plan;
}

// The columns and rowids this reads, and how the engine's LIKE treats what it cannot see as
// text.
bool LinearPlan::readable() {
    // A view has no rowids to plan with (they read as NULL), and a virtual table's need not
    // stay put: only an ordinary table qualifies.
    Selection kind(connection_,
                   "SELECT type, sql LIKE 'CREATE VIRTUAL%' AS Virtual FROM sqlite_master WHERE "
                   "name = 'MessageEntities' COLLATE NOCASE AND type IN ('table', 'view')");
    if (kind.eof() || kind.asTextView("type") != "table" || kind.asInteger("Virtual"))
        return false;
    std::size_t pageColumnsFound = 0;
    for (Selection columns(connection_, "PRAGMA table_info(MessageEntities)"); !columns.eof();
         columns.next()) {
        const std::string name = foldedAscii(columns.asTextView("name"));
        if (name == "rowid" || name == "_rowid_" || name == "oid")
            return false; // the name would stand for the column, not for the row
        if (name == "contactnumber")
            textContactColumn_ = hasTextAffinity(columns.asTextView("type"));
        pageColumnsFound += std::count(std::begin(pageColumns), std::end(pageColumns), name);
    }
    // Only what a page reads: the engine need not take apart the rest of each row.
    if (pageColumnsFound == std::size(pageColumns)) {
        messageColumns_.clear();
        for (const char* column : pageColumns)
            messageColumns_ +=
                std::string(messageColumns_.empty() ? "" : ", ") + "Message." + column;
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

// The key under which LIKE finds the value: its text with ASCII letters folded. A value that is
// not plain text is keyed by the characters the engine's LIKE reads from it, once the engine
// itself has matched the value against them.
std::optional<std::string> LinearPlan::keyOf(std::string_view value) {
    if (isPlainText(value))
        return foldedAscii(value);
    auto [known, added] = oddKeys_.try_emplace(std::string(value));
    if (added) {
        const std::optional<std::string> characters = likeCharacters(value);
        if (characters &&
            static_cast<std::int64_t>(likeLiteralLength(*characters)) <= likePatternLimit_) {
            Selection matches(connection_, "SELECT ?1 LIKE ?2 ESCAPE '\\' AS Matches",
                              {known->first, likeLiteral(*characters)});
            if (matches.asInteger("Matches"))
                known->second = foldedAscii(*characters);
        }
    }
    return known->second;
}

// The key of a conversation's number or a row's group used as a pattern; nothing when the
// engine would refuse the pattern (its length limit) or the key is not known for certain: the
// selections then answer, and meet the engine's error where there is one.
std::optional<std::string> LinearPlan::patternKeyOf(std::string_view value) {
    if (static_cast<std::int64_t>(likeLiteralLength(value)) > likePatternLimit_)
        return std::nullopt;
    return keyOf(value);
}

bool LinearPlan::countGroupRow(const Selection& row, const std::string& contactKey) {
    const std::string_view group = row.asTextView("AttachmentGroup");
    if (group.empty() || (!blobsMatch_ && row.asTextView("GroupType") == "blob"))
        return true;
    const std::optional<std::string> key = keyOf(group);
    if (!key)
        return false;
    // Most rows are of a group already met: looked up without making a key of their own.
    const std::string& found = groupKey(groupKeyBuffer_, *key, contactKey);
    if (const auto counted = groupSizes_.find(found); counted != groupSizes_.end())
        ++counted->second;
    else
        groupSizes_.emplace(found, 1);
    return true;
}

// The first pass reads the table itself, never an index, so that a damaged index hides no row
// from it; for the plan of rowids it sorts as the message selection does (the engine's order
// of values of mixed kinds and the column's collation; equal time stamps in rowid order).
LinearPlan::Pass LinearPlan::readRows() {
    std::string sql = "SELECT rowid AS RowKey, ContactNumber, AttachmentGroup, "
                      "typeof(ContactNumber) AS ContactType, typeof(AttachmentGroup) AS GroupType "
                      "FROM MessageEntities NOT INDEXED";
    if (!byIndex_)
        sql += " ORDER BY TimeStampUnixTime, rowid";
    for (Selection row(connection_, sql); !row.eof(); row.next()) {
        const std::string_view contact = row.asTextView("ContactNumber");
        if (contact.empty()) // a NULL or empty contact is never asked for
            continue;
        if (row.asTextView("ContactType") == "blob") {
            if (!blobsMatch_)
                continue;
            if (byIndex_)
                return Pass::blobContact;
        }
        const std::optional<std::string> contactKey = keyOf(contact);
        if (!contactKey)
            return Pass::unanswerable;
        Rows& rows = rowsByContact_[*contactKey];
        if (byIndex_ && std::find(rows.storedNumbers.begin(), rows.storedNumbers.end(), contact) ==
                            rows.storedNumbers.end())
            rows.storedNumbers.emplace_back(contact);
        rows.rowids.push_back(integerOf(row.asTextView("RowKey")));
        if (!countGroupRow(row, *contactKey))
            return Pass::unanswerable;
    }
    return Pass::read;
}

bool LinearPlan::planRows() {
    if (readRows() != Pass::read)
        return false;

    // The plan lists every contact's rowids in message order, one contact after the other, so
    // that a contact's rows come from one statement walking a range of it. It lives in the
    // connection's TEMP database, never in the store.
    connection_.execute("CREATE TEMP TABLE IF NOT EXISTS PalvoLinearPlan "
                        "(Position INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL)");
    std::vector<std::int64_t> plan;
    std::int64_t position = 1;
    for (auto& [contactKey, rows] : rowsByContact_) {
        const auto count = static_cast<std::int64_t>(rows.rowids.size());
        rows.first = position;
        rows.last = position + count - 1;
        position += count;
        plan.insert(plan.end(), rows.rowids.begin(), rows.rowids.end());
        std::vector<std::int64_t>().swap(rows.rowids);
    }
    connection_.execute("DELETE FROM temp.PalvoLinearPlan");
    connection_.executeForEach("INSERT INTO temp.PalvoLinearPlan (RowKey) VALUES (?1)", plan);
    return true;
}

// A damaged index can lack some of a contact's rows or hold rows that are not the contact's:
// it serves a conversation only when it finds exactly the rowids that the table holds. An
// index the engine cannot read serves none.
bool LinearPlan::indexAgrees(const Rows& rows) const {
    std::vector<std::int64_t> found;
    try {
        for (Selection row(connection_,
                           "SELECT rowid AS RowKey FROM MessageEntities WHERE " +
                               storedNumbersIn(rows.storedNumbers.size()),
                           rows.storedNumbers);
             !row.eof(); row.next())
            found.push_back(integerOf(row.asTextView("RowKey")));
    } catch (const DatabaseError&) {
        return false;
    }
    std::sort(found.begin(), found.end());
    return found == rows.rowids;
}

std::unique_ptr<Selection> LinearPlan::planRange(std::int64_t first, std::int64_t last,
                                                 const char* order) const {
    return std::make_unique<Selection>(
        connection_,
        "SELECT " + messageColumns_ +
            " FROM temp.PalvoLinearPlan AS Plan CROSS JOIN MessageEntities AS Message ON "
            "Message.rowid = Plan.RowKey WHERE Plan.Position BETWEEN ?1 AND ?2 ORDER BY " +
            order,
        std::vector<std::string>{std::to_string(first), std::to_string(last)});
}

// A conversation the index does not serve: its rows as the table's first pass found them, by
// rowid. A row the client deleted since is left out; one it changed is read as it is now.
std::unique_ptr<Selection> LinearPlan::fromTable(const Rows& rows) {
    connection_.execute("CREATE TEMP TABLE IF NOT EXISTS PalvoLinearPlan "
                        "(Position INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL)");
    connection_.execute("DELETE FROM temp.PalvoLinearPlan");
    connection_.executeForEach("INSERT INTO temp.PalvoLinearPlan (RowKey) VALUES (?1)",
                               rows.rowids);
    return planRange(1, static_cast<std::int64_t>(rows.rowids.size()),
                     "Message.TimeStampUnixTime, Message.rowid");
}

std::unique_ptr<Selection> LinearPlan::messagesOf(const std::string& contactNumber) {
    const std::optional<std::string> key = patternKeyOf(contactNumber);
    if (!key)
        return std::make_unique<MessageSelection>(connection_, contactNumber);
    const auto found = rowsByContact_.find(*key);
    if (found == rowsByContact_.end())
        return nullptr;
    const Rows& rows = found->second;
    if (!byIndex_)
        return planRange(rows.first, rows.last, "Plan.Position");
    if (!indexAgrees(rows))
        return fromTable(rows);
    // COLLATE BINARY: the column's own collation (RTRIM, NOCASE) would find other values.
    return std::make_unique<Selection>(
        connection_,
        "SELECT " + messageColumns_ + " FROM MessageEntities AS Message WHERE " +
            storedNumbersIn(rows.storedNumbers.size()) + " ORDER BY TimeStampUnixTime, rowid",
        rows.storedNumbers);
}

std::int64_t LinearPlan::groupSize(std::string_view attachmentGroup,
                                   std::string_view contactNumber) {
    // The rows of a group follow one another: each of them asks what the first one asked.
    if (lastGroup_.size >= 0 && attachmentGroup == lastGroup_.attachmentGroup &&
        contactNumber == lastGroup_.contactNumber)
        return lastGroup_.size;
    const std::optional<std::string> group = patternKeyOf(attachmentGroup);
    const std::optional<std::string> contact = patternKeyOf(contactNumber);
    if (!group || !contact)
        return GroupSelection(connection_, attachmentGroup, contactNumber).rowCount();
    const auto found = groupSizes_.find(groupKey(groupKeyBuffer_, *group, *contact));
    lastGroup_.attachmentGroup.assign(attachmentGroup);
    lastGroup_.contactNumber.assign(contactNumber);
    lastGroup_.size = found == groupSizes_.end() ? 0 : found->second;
    return lastGroup_.size;
}

} // namespace palvo
