// The linear plan's half that answers for one conversation: its rows and groups read in one
// snapshot, checked against the first pass before its page.
#include "store/Connection.h"
#include "store/LinearPlan.h"
#include "store/LinearPlanShared.h"
#include "store/MessageStore.h"
#include "store/ReadSnapshot.h"

#include <algorithm>
#include <sqlite3.h>

namespace palvo {

namespace linearplan {

bool isCorrupt(const DatabaseError& error) {
    return (error.code() & 0xFF) == SQLITE_CORRUPT;
}

} // namespace linearplan

using linearplan::isCorrupt;

namespace {

// What a check reads of each row besides its rowid or position: what its fingerprint is made
// of, and where the groups are counted, the group.
const std::string stampColumns =
    "Message.ContactNumber AS ContactNumber, Message.TimeStampUnixTime AS TimeStampUnixTime";
const std::string groupColumns = ", Message.AttachmentGroup AS AttachmentGroup";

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

std::string storedNumbersIn(std::size_t count) {
    std::string list = "ContactNumber COLLATE BINARY IN (?1";
    for (std::size_t i = 2; i <= count; ++i)
        list += ", ?" + std::to_string(i);
    return list + ")";
}

} // namespace

std::string LinearPlan::checkedColumns() const {
    return countingGroups_ ? stampColumns + groupColumns : stampColumns;
}

// Reads the rows a statement finds, with a first column, the key (a rowid or a position), and the
// columns of checkedColumns(), and counts their groups as the group selection would where the
// snapshot needs its own counts. In order of the key: on a damaged table even ORDER BY rowid can
// follow the cells' order.
LinearPlan::Found LinearPlan::check(const std::string& sql, std::vector<std::string> parameters) {
    Found found;
    groupCounts_.clear();
    countsAnswer_ = true;
    Selection row(connection_, sql, std::move(parameters));
    const linearplan::StampColumns stamp(row);
    const int groupColumn = countingGroups_ ? row.indexOf("AttachmentGroup") : -1;
    for (; !row.eof(); row.next()) {
        ValueKind contactKind = ValueKind::null;
        const std::string_view contact = stamp.contactOf(row, contactKind);
        found.emplace_back(row.integerAt(0), stamp.fingerprintOf(row, contactKind, contact));
        if (!countingGroups_)
            continue;
        const ValueKind groupKind = row.kindAt(groupColumn);
        const std::string_view group = row.textAt(groupColumn);
        if (group.empty() || (!blobsMatch_ && groupKind == ValueKind::blob))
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
        expected.emplace_back(row.integerAt(0), rows.fingerprints[i++]);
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
        throw DatabaseError(sqlite3_errstr(SQLITE_CORRUPT), SQLITE_CORRUPT);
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
    currentRows_ = nullptr;
    const std::optional<std::string> key = patternKeyOf(contactNumber);
    if (!key) // its groups are counted by their selections, in the selection's own read
        return std::make_unique<MessageSelection>(connection_, contactNumber);
    const auto known = rowsByContact_.find(*key);
    if (known == rowsByContact_.end())
        return nullptr;
    const Rows& rows = known->second;
    currentKey_ = *key;
    currentRows_ = &rows;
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

} // namespace palvo
