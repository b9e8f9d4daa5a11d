#include "store/LinearPlan.h"

#include "platform/AsciiCase.h"
#include "store/Connection.h"
#include "store/DatabaseError.h"
#include "store/LikeText.h"
#include "store/MessageStore.h"
#include "store/ReadSnapshot.h"

#include <algorithm>
#include <charconv>
#include <sqlite3.h>

namespace palvo {

namespace {

// What tells a row from another of the same store: its contact number and time stamp, each with
// its kind, folded into 64 bits (FNV-1a).
class Fingerprint {
public:
    void add(std::string_view bytes) {
        for (const char c : bytes)
            mix(static_cast<unsigned char>(c));
        mix(0);
        mix(0xFF); // no value's bytes end the same way as another's with this after them
    }
    std::uint64_t value() const noexcept { return value_; }

private:
    void mix(unsigned char byte) {
        value_ ^= byte;
        value_ *= 0x100000001B3u;
    }
    std::uint64_t value_ = 0xCBF29CE484222325u;
};

std::uint64_t fingerprintOf(const Selection& row) {
    Fingerprint fingerprint;
    fingerprint.add(row.asTextView("ContactNumber"));
    fingerprint.add(row.asTextView("ContactType"));
    fingerprint.add(row.asTextView("TimeStampUnixTime"));
    fingerprint.add(row.asTextView("StampType"));
    return fingerprint.value();
}

// What a check reads of each row besides its rowid or position: what its fingerprint is made
// of, and where the groups are counted, the group.
const std::string stampColumns =
    "Message.ContactNumber AS ContactNumber, typeof(Message.ContactNumber) AS ContactType, "
    "Message.TimeStampUnixTime AS TimeStampUnixTime, typeof(Message.TimeStampUnixTime) AS "
    "StampType";
const std::string groupColumns =
    ", Message.AttachmentGroup AS AttachmentGroup, typeof(Message.AttachmentGroup) AS GroupType";

// The key of a contact's attachment group, built in a buffer that keeps its storage.
const std::string& groupKey(std::string& key, std::string_view attachmentGroup,
                            std::string_view contactKey) {
    key.assign(attachmentGroup);
    key += '\0';
    key += contactKey;
    return key;
}

const char* const planTable = "CREATE TEMP TABLE IF NOT EXISTS PalvoLinearPlan "
                              "(Position INTEGER PRIMARY KEY, RowKey INTEGER NOT NULL)";

std::string planRangeSql(const std::string& columns, const char* order) {
    return "SELECT " + columns +
           " FROM temp.PalvoLinearPlan AS Plan CROSS JOIN MessageEntities AS Message ON "
           "Message.rowid = Plan.RowKey WHERE Plan.Position BETWEEN ?1 AND ?2 ORDER BY " +
           order;
}

std::vector<std::string> rangeOf(std::int64_t first, std::int64_t last) {
    return {std::to_string(first), std::to_string(last)};
}

// What the plan expects a check to find: the positions or rowids with the first pass's
// fingerprints.
template <typename KeyOf>
bool findsAsExpected(const std::vector<std::pair<std::int64_t, std::uint64_t>>& found,
                     const std::vector<std::uint64_t>& fingerprints, KeyOf keyOf) {
    if (found.size() != fingerprints.size())
        return false;
    for (std::size_t i = 0; i < found.size(); ++i)
        if (found[i] != std::make_pair(keyOf(i), fingerprints[i]))
            return false;
    return true;
}

bool isCorrupt(const DatabaseError& error) {
    return (error.code() & 0xFF) == SQLITE_CORRUPT;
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
                plan->groupSizes_.clear();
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
// of values of mixed kinds and the column's collation; equal time stamps in rowid order). Read
// in the table's own order, the rowids ascend: where they do not, the table is damaged, and
// only the plan of rowids finds the rows by the rowids the pass read (an index look-up may
// lead to another row of the same rowid unseen).
LinearPlan::Pass LinearPlan::readRows() {
    std::string sql = "SELECT rowid AS RowKey, ContactNumber, TimeStampUnixTime, AttachmentGroup, "
                      "typeof(ContactNumber) AS ContactType, typeof(TimeStampUnixTime) AS "
                      "StampType, typeof(AttachmentGroup) AS GroupType FROM MessageEntities "
                      "NOT INDEXED";
    if (!byIndex_)
        sql += " ORDER BY TimeStampUnixTime, rowid";
    std::int64_t previous = 0;
    bool any = false;
    for (Selection row(connection_, sql); !row.eof(); row.next()) {
        const std::int64_t rowid = integerOf(row.asTextView("RowKey"));
        if (byIndex_ && any && rowid <= previous)
            return Pass::needsPlan;
        previous = rowid;
        any = true;
        const std::string_view contact = row.asTextView("ContactNumber");
        if (contact.empty()) // a NULL or empty contact is never asked for
            continue;
        if (row.asTextView("ContactType") == "blob") {
            if (!blobsMatch_)
                continue;
            if (byIndex_) // a blob equals no text: only the plan of rowids finds it as LIKE does
                return Pass::needsPlan;
        }
        const std::optional<std::string> contactKey = keyOf(contact);
        if (!contactKey)
            return Pass::unanswerable;
        Rows& rows = rowsByContact_[*contactKey];
        if (byIndex_ && std::find(rows.storedNumbers.begin(), rows.storedNumbers.end(), contact) ==
                            rows.storedNumbers.end())
            rows.storedNumbers.emplace_back(contact);
        rows.rowids.push_back(rowid);
        rows.fingerprints.push_back(fingerprintOf(row));
        if (!countGroupRow(row, *contactKey))
            return Pass::unanswerable;
    }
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
                              "SELECT count(*) AS Found FROM temp.PalvoLinearPlan AS Plan CROSS "
                              "JOIN MessageEntities AS Message ON Message.rowid = Plan.RowKey");
        return integerOf(found.asTextView("Found")) == planned;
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

std::string LinearPlan::checkedColumns() const {
    return countingGroups_ ? stampColumns + groupColumns : stampColumns;
}

// Reads the rows a statement finds, with the columns of checkedColumns() and a first column Key,
// and counts their groups as the group selection would where the snapshot needs its own counts. In
// order of Key: on a damaged table even ORDER BY rowid can follow the cells' order.
LinearPlan::Found LinearPlan::check(const std::string& sql, std::vector<std::string> parameters) {
    Found found;
    groupCounts_.clear();
    countsAnswer_ = true;
    for (Selection row(connection_, sql, std::move(parameters)); !row.eof(); row.next()) {
        found.emplace_back(integerOf(row.asTextView("Key")), fingerprintOf(row));
        if (!countingGroups_)
            continue;
        const std::string_view group = row.asTextView("AttachmentGroup");
        if (group.empty() || (!blobsMatch_ && row.asTextView("GroupType") == "blob"))
            continue;
        if (const std::optional<std::string> key = patternKeyOf(group))
            ++groupCounts_[*key];
        else
            countsAnswer_ = false;
    }
    std::sort(found.begin(), found.end());
    return found;
}

// A check of a way that a damaged table or index can lead astray: the engine's word that the
// store is damaged only means that this way does not answer.
std::optional<LinearPlan::Found>
LinearPlan::checkUnlessCorrupt(const std::string& sql, std::vector<std::string> parameters) {
    try {
        return check(sql, std::move(parameters));
    } catch (const DatabaseError& error) {
        if (!isCorrupt(error))
            throw;
    }
    return std::nullopt;
}

// The first pass's rows of a contact by ascending rowid.
LinearPlan::Found LinearPlan::firstPassByRowid(const Rows& rows) const {
    Found expected;
    if (byIndex_) {
        for (std::size_t i = 0; i < rows.rowids.size(); ++i)
            expected.emplace_back(rows.rowids[i], rows.fingerprints[i]);
        return expected;
    }
    std::size_t i = 0;
    for (Selection row(connection_,
                       "SELECT RowKey FROM temp.PalvoLinearPlan WHERE Position BETWEEN ?1 AND ?2 "
                       "ORDER BY Position",
                       rangeOf(rows.first, rows.last));
         !row.eof() && i < rows.fingerprints.size(); row.next())
        expected.emplace_back(integerOf(row.asTextView("RowKey")), rows.fingerprints[i++]);
    std::sort(expected.begin(), expected.end());
    return expected;
}

// The contact's rows through the message selection, in the snapshot. Unless the client wrote
// since the first pass, they are the rows the pass found, or the table is damaged.
std::unique_ptr<Selection> LinearPlan::plainRows(std::unique_ptr<ReadSnapshot> snapshot,
                                                 const std::string& contactNumber, const Rows& rows,
                                                 bool unchanged) {
    const std::string pattern = likeLiteral(contactNumber);
    // Every column and the selection's order, so that the engine reads the rows the way it
    // reads them for the page (not from a covering index, say).
    const Found found = check("SELECT Message.rowid AS Key, " + checkedColumns() +
                                  ", Message.* FROM MessageEntities AS Message WHERE "
                                  "ContactNumber LIKE ?1 ESCAPE '\\' ORDER BY TimeStampUnixTime",
                              {pattern});
    if (unchanged && found != firstPassByRowid(rows))
        throw DatabaseError(sqlite3_errstr(SQLITE_CORRUPT), SQLITE_CORRUPT, SQLITE_CORRUPT);
    return std::make_unique<SnapshotSelection>(
        std::move(snapshot), connection_, messagesOfContactSql, std::vector<std::string>{pattern});
}

// Where the client has written since the first pass, the index serves a conversation when each
// row of the first pass that it does not find is gone from the table or changed: it holds the
// rows as they are now, those the client added included.
bool LinearPlan::lacksOnlyChangedRows(const Found& found, const Rows& rows) {
    // The look-ups count groups of their own: the index's counts are kept aside meanwhile.
    const auto counted = std::make_pair(std::move(groupCounts_), countsAnswer_);
    const auto restore = [&] {
        groupCounts_ = counted.first;
        countsAnswer_ = counted.second;
    };
    for (std::size_t i = 0; i < rows.rowids.size(); ++i) {
        const auto row = std::make_pair(rows.rowids[i], rows.fingerprints[i]);
        if (std::binary_search(found.begin(), found.end(), row))
            continue;
        const Found inTable = check("SELECT Message.rowid AS Key, " + checkedColumns() +
                                        " FROM MessageEntities AS Message WHERE Message.rowid = ?1",
                                    {std::to_string(row.first)});
        if (inTable.size() == 1 && inTable.front() == row) {
            restore();
            return false; // the table still holds it as it was: the index lacks it
        }
    }
    restore();
    return true;
}

// A snapshot in which the engine met a damaged part of the store can read on, but write its
// TEMP database no more: the check goes on in a new one.
void LinearPlan::renew(std::unique_ptr<ReadSnapshot>& snapshot, bool& unchanged) {
    snapshot.reset();
    snapshot = std::make_unique<ReadSnapshot>(connection_);
    unchanged = snapshot->version() == passVersion_;
    countingGroups_ = !unchanged;
}

std::unique_ptr<Selection> LinearPlan::messagesOf(const std::string& contactNumber) {
    lastGroup_.size = -1;
    countsAnswer_ = false;
    countingGroups_ = false;
    currentKey_.clear();
    const std::optional<std::string> key = patternKeyOf(contactNumber);
    if (!key) // its groups are counted by their selections, in the selection's own read
        return std::make_unique<MessageSelection>(connection_, contactNumber);
    const auto known = rowsByContact_.find(*key);
    if (known == rowsByContact_.end())
        return nullptr;
    const Rows& rows = known->second;
    currentKey_ = *key;
    auto snapshot = std::make_unique<ReadSnapshot>(connection_);
    bool unchanged = snapshot->version() == passVersion_;
    // Unchanged, the store holds the groups the first pass counted.
    countingGroups_ = !unchanged;

    if (!byIndex_) {
        if (unchanged && planFindsEveryRow_)
            return std::make_unique<SnapshotSelection>(
                std::move(snapshot), connection_, planRangeSql(messageColumns_, "Plan.Position"),
                rangeOf(rows.first, rows.last));
        const std::optional<Found> found = checkUnlessCorrupt(
            planRangeSql("Plan.Position AS Key, " + checkedColumns(), "Plan.Position"),
            rangeOf(rows.first, rows.last));
        if (found && findsAsExpected(*found, rows.fingerprints, [&rows](std::size_t i) {
                return rows.first + static_cast<std::int64_t>(i);
            }))
            return std::make_unique<SnapshotSelection>(
                std::move(snapshot), connection_, planRangeSql(messageColumns_, "Plan.Position"),
                rangeOf(rows.first, rows.last));
        if (!found)
            renew(snapshot, unchanged);
        return plainRows(std::move(snapshot), contactNumber, rows, unchanged);
    }

    // A damaged index can lack some of a contact's rows or hold rows that are not the
    // contact's: it serves a conversation only when it finds exactly the rows the table holds.
    // COLLATE BINARY: the column's own collation (RTRIM, NOCASE) would find other values.
    const std::string byIndex =
        " FROM MessageEntities AS Message WHERE " + storedNumbersIn(rows.storedNumbers.size());
    const std::optional<Found> found = checkUnlessCorrupt(
        "SELECT Message.rowid AS Key, " + checkedColumns() + byIndex, rows.storedNumbers);
    const auto indexServes = [&] {
        if (!found)
            return false;
        if (findsAsExpected(*found, rows.fingerprints,
                            [&rows](std::size_t i) { return rows.rowids[i]; }))
            return true;
        return !unchanged && lacksOnlyChangedRows(*found, rows);
    };
    if (indexServes())
        return std::make_unique<SnapshotSelection>(std::move(snapshot), connection_,
                                                   "SELECT " + messageColumns_ + byIndex +
                                                       " ORDER BY TimeStampUnixTime, rowid",
                                                   rows.storedNumbers);
    if (!found)
        renew(snapshot, unchanged);
    // Where the client has not written since the first pass, the index is damaged: the rows
    // are read from the table by the rowids the pass found.
    if (unchanged) {
        fillPlan(rows.rowids);
        const auto count = static_cast<std::int64_t>(rows.rowids.size());
        const std::optional<Found> fromTable = checkUnlessCorrupt(
            planRangeSql("Plan.Position AS Key, " + checkedColumns(), "Plan.Position"),
            rangeOf(1, count));
        if (fromTable && findsAsExpected(*fromTable, rows.fingerprints, [](std::size_t i) {
                return static_cast<std::int64_t>(i) + 1;
            }))
            return std::make_unique<SnapshotSelection>(
                std::move(snapshot), connection_,
                planRangeSql(messageColumns_, "Message.TimeStampUnixTime, Message.rowid"),
                rangeOf(1, count));
        if (!fromTable)
            renew(snapshot, unchanged);
    }
    return plainRows(std::move(snapshot), contactNumber, rows, unchanged);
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
        const auto found = groupCounts_.find(*group);
        size = found == groupCounts_.end() ? 0 : found->second;
    } else {
        const auto found = groupSizes_.find(groupKey(groupKeyBuffer_, *group, *contact));
        size = found == groupSizes_.end() ? 0 : found->second;
    }
    lastGroup_.attachmentGroup.assign(attachmentGroup);
    lastGroup_.contactNumber.assign(contactNumber);
    lastGroup_.size = size;
    return size;
}

} // namespace palvo
