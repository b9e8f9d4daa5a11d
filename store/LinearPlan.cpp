#include "store/LinearPlan.h"

#include "platform/AsciiCase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LikeText.h"
#include "store/LinearPlanPass.h"
#include "store/LinearPlanShared.h"
#include "store/MessageStore.h"
#include "store/ReadSnapshot.h"

#include <algorithm>

namespace palvo {

using linearplan::isCorrupt;

namespace {

// The key of a group built in a buffer that keeps its storage: the group's key, or where it is
// plain text, the text with its ASCII letters folded here.
const std::string& groupKey(std::string& key, std::string_view group, bool folding = false) {
    key.assign(group);
    if (folding)
        for (char& c : key)
            c = foldedAscii(c);
    return key;
}

const char* const planTable = "CREATE TEMP TABLE IF NOT EXISTS PalvoLinearPlan "
                              "(Position INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL)";

bool hasTextAffinity(std::string_view declaredType) {
    const std::string type = foldedAscii(declaredType);
    if (type.find("int") != std::string::npos)
        return false;
    return type.find("char") != std::string::npos || type.find("clob") != std::string::npos ||
           type.find("text") != std::string::npos;
}

// The columns a page reads from a message row; a store that lacks one of them is read whole, so
// that the missing column is named where the page first reads it.
constexpr const char* pageColumns[] = {"contactnumber", "timestampunixtime", "direction",
                                       "payload",       "attachmentgroup",   "filename",
                                       "serverid"};

} // namespace

std::unique_ptr<LinearPlan> LinearPlan::build(Connection& connection) {
    auto plan = std::unique_ptr<LinearPlan>(new LinearPlan(connection));
    try {
        if (!plan->readable())
            return nullptr;
        plan->byIndex_ = plan->selectsByIndex();
        // Made before any snapshot: inside one, an error of the engine's on a damaged table
        // can leave the schema unreadable until the transaction ends.
        connection.execute(planTable);
        Pass pass = Pass::unanswerable;
        {
            // Only the pass itself in the snapshot: the plan of rowids is made without the lock.
            const ReadSnapshot snapshot(connection);
            plan->passVersion_ = snapshot.version();
            pass = plan->readRows();
            if (pass == Pass::needsPlan) {
                plan->byIndex_ = false;
                plan->rowsByContact_.clear();
                pass = plan->readRows();
            }
        }
        if (pass != Pass::read)
            return nullptr;
        if (!plan->byIndex_)
            plan->planRows();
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
    return oddKeyOf(value);
}

const std::optional<std::string>& LinearPlan::oddKeyOf(std::string_view value) {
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

void LinearPlan::countGroupRow(const PassRow& row, Rows& rows) {
    // The rows of a group mostly follow one another: counted on without a look-up.
    if (lastCounted_.count && lastCounted_.rows == &rows && row.group == lastCounted_.group) {
        ++*lastCounted_.count;
        return;
    }
    // The count stays where it is until the contact's next group is added, which sets it anew.
    std::int64_t& count =
        rows.groupSizes[row.oddGroup ? groupKey(groupKeyBuffer_, row.groupKey)
                                     : groupKey(groupKeyBuffer_, row.group, true)];
    ++count;
    lastCounted_.count = &count;
    lastCounted_.rows = &rows;
    lastCounted_.group.assign(row.group);
}

// Takes apart a row the engine's thread read: its contact's rows, fingerprint and group.
void LinearPlan::countRow(const PassRow& row, RowsByStored& rowsByStored) {
    auto stored = rowsByStored.find(row.contact);
    if (stored == rowsByStored.end()) {
        const auto known =
            rowsByContact_.try_emplace(row.oddContact ? row.contactKey : foldedAscii(row.contact))
                .first;
        Rows& rows = known->second;
        if (byIndex_)
            rows.storedNumbers.push_back(row.contact);
        stored = rowsByStored.emplace(row.contact, &rows).first;
    }
    Rows& rows = *stored->second;
    rows.rowids.push_back(row.rowid);
    rows.fingerprints.push_back(linearplan::fingerprintOf(row.contactKind, row.contact,
                                                          row.stampKind, row.stamp, row.stampText));
    if (row.counted)
        countGroupRow(row, rows);
}

// The first pass reads the table itself, never an index, so that a damaged index hides no row
// from it; for the plan of rowids it sorts as the message selection does (the engine's order
// of values of mixed kinds and the column's collation; equal time stamps in rowid order). Read
// in the table's own order, the rowids ascend: where they do not, the table is damaged, and
// only the plan of rowids finds the rows by the rowids the pass read (an index look-up may
// lead to another row of the same rowid unseen). This thread steps the engine and keys what only
// the engine can key; another one takes the rows apart meanwhile.
LinearPlan::Pass LinearPlan::readRows() {
    std::string sql = "SELECT rowid, ContactNumber, TimeStampUnixTime, AttachmentGroup FROM "
                      "MessageEntities NOT INDEXED";
    if (!byIndex_)
        sql += " ORDER BY TimeStampUnixTime, rowid";
    lastCounted_ = {};
    RowsByStored rowsByStored;
    PassCounter counter(*this, rowsByStored);
    Selection row(connection_, sql);
    const linearplan::StampColumns stamp(row);
    const int groupColumn = row.indexOf("AttachmentGroup");
    std::int64_t previous = 0;
    bool any = false;
    for (; !row.eof(); row.next()) {
        const std::int64_t rowid = row.integerAt(0);
        if (byIndex_ && any && rowid <= previous)
            return Pass::needsPlan;
        previous = rowid;
        any = true;
        ValueKind contactKind = ValueKind::null;
        const std::string_view contact = stamp.contactOf(row, contactKind);
        if (contact.empty()) // a NULL or empty contact is never asked for
            continue;
        if (contactKind == ValueKind::blob) {
            if (!blobsMatch_)
                continue;
            if (byIndex_) // a blob equals no text: only the plan of rowids finds it as LIKE does
                return Pass::needsPlan;
        }
        PassRow& passRow = counter.next();
        passRow.rowid = rowid;
        passRow.contactKind = contactKind;
        passRow.contact.assign(contact);
        passRow.oddContact = !isPlainText(contact);
        if (passRow.oddContact) {
            const std::optional<std::string>& key = oddKeyOf(contact);
            if (!key)
                return Pass::unanswerable;
            passRow.contactKey.assign(*key);
        }
        const linearplan::StampColumns::Stamp stamped = stamp.stampOf(row);
        passRow.stampKind = stamped.kind;
        passRow.stamp = stamped.integer;
        passRow.stampText.assign(stamped.text);
        passRow.groupKind = row.kindAt(groupColumn);
        const std::string_view group = row.textAt(groupColumn);
        passRow.counted = !group.empty() && (blobsMatch_ || passRow.groupKind != ValueKind::blob);
        passRow.group.assign(group);
        passRow.oddGroup = passRow.counted && !isPlainText(group);
        if (passRow.oddGroup) {
            const std::optional<std::string>& key = oddKeyOf(group);
            if (!key)
                return Pass::unanswerable;
            passRow.groupKey.assign(*key);
        }
        counter.handOverIfFull();
    }
    counter.finish();
    return Pass::read;
}

// The plan lists every contact's rowids in message order, one contact after the other, so that
// a contact's rows come from one statement walking a range of it. It lives in the connection's
// TEMP database, never in the store.
void LinearPlan::planRows() {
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
    fillPlan(plan);
    std::sort(plan.begin(), plan.end());
    planFindsEveryRow_ = std::adjacent_find(plan.begin(), plan.end()) == plan.end() &&
                         lookUpsFindEveryRow(static_cast<std::int64_t>(plan.size()));
}

// Whether a look-up finds a row by each rowid of the plan, where the pass read each rowid once:
// then each finds the row the pass read under it, and the plan reads what the table holds, as
// long as the store stays as the pass found it. One statement over the whole plan costs less
// than a check of every conversation before its page.
bool LinearPlan::lookUpsFindEveryRow(std::int64_t planned) {
    try {
        const ReadSnapshot snapshot(connection_);
        if (snapshot.version() != passVersion_)
            return false;
        const Selection found(connection_,
                              "SELECT count(*) FROM temp.PalvoLinearPlan AS Plan CROSS "
                              "JOIN MessageEntities AS Message ON Message.rowid = Plan.RowKey");
        return found.integerAt(0) == planned;
    } catch (const DatabaseError& error) {
        if (!isCorrupt(error))
            throw;
    }
    return false;
}

void LinearPlan::fillPlan(const std::vector<std::int64_t>& rowids) {
    connection_.execute("DELETE FROM temp.PalvoLinearPlan");
    connection_.executeForEach("INSERT INTO temp.PalvoLinearPlan (RowKey) VALUES (?1)", rowids);
}

std::int64_t LinearPlan::groupSize(std::string_view attachmentGroup,
                                   std::string_view contactNumber) {
    // The rows of a group follow one another: each of them asks what the first one asked.
    if (lastGroup_.size >= 0 && attachmentGroup == lastGroup_.attachmentGroup &&
        contactNumber == lastGroup_.contactNumber)
        return lastGroup_.size;
    const std::optional<std::string> group = patternKeyOf(attachmentGroup);
    const std::optional<std::string> contact = patternKeyOf(contactNumber);
    if (!group || !contact || (countingGroups_ && (!countsAnswer_ || *contact != currentKey_)))
        return GroupSelection(connection_, attachmentGroup, contactNumber).rowCount();
    std::int64_t size = 0;
    if (countingGroups_) {
        size = groupCounts_.countOf(*group);
    } else {
        const Rows* rows = currentRows_;
        if (!rows || *contact != currentKey_) {
            const auto known = rowsByContact_.find(*contact);
            rows = known == rowsByContact_.end() ? nullptr : &known->second;
        }
        if (rows)
            size = rows->groupSizes.countOf(*group);
    }
    lastGroup_.attachmentGroup.assign(attachmentGroup);
    lastGroup_.contactNumber.assign(contactNumber);
    lastGroup_.size = size;
    return size;
}

} // namespace palvo
