// The linear plan: every contact's message rows and every attachment group's row count, found in
// one pass over MessageEntities, so that a run needs no scan of the table per conversation or per
// grouped row. Contact numbers and groups match as the store's LIKE matches a literal: ASCII
// letters without regard to case, everything else as the engine's LIKE reads it, numbers by
// their text.
#pragma once

#include "store/GroupCounts.h"
#include "store/MessageRows.h"
#include "store/Selection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace palvo {

class ReadSnapshot;

class LinearPlan : public MessageRows {
public:
    // Nothing when the store is not one this can answer for exactly (a column or the table
    // missing, a view or a table without rowids, values the engine's LIKE reads in a way this
    // cannot follow, any error of the engine on the way): the run then selects per conversation
    // and per grouped row, and meets the store's own errors where they arise.
    static std::unique_ptr<LinearPlan> build(Connection& connection);

    // A contact's message rows with all their columns, in ascending order of TimeStampUnixTime;
    // nothing when the contact had none at the first pass. The rows and the sizes of their
    // groups come from one snapshot of the store, which lasts as long as the selection. Read
    // the plan's way only when that finds each row the first pass found, as the first pass
    // read its contact number and time stamp (or, where the client has written since, as it
    // finds it now); otherwise read through the message selection, which must then agree with
    // the first pass unless the client has written: a table that reads differently by rowid
    // and by scan ends the run with "database disk image is malformed". One at a time: the
    // selection ends its snapshot, so it must be gone before the next contact is asked for.
    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override;

    // The number of rows of a contact in an attachment group, as the snapshot of the contact's
    // rows holds them.
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) override;

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const noexcept {
            return std::hash<std::string_view>{}(text);
        }
    };
    // A contact's rows: where the client's index on ContactNumber finds them, by their stored
    // numbers, checked against the rowids the table holds; otherwise by a range of positions in
    // a plan of rowids in the TEMP database.
    struct Rows {
        std::vector<std::string> storedNumbers;
        // Ascending where the index serves (as the table holds them); moved to the plan of
        // rowids where it does not.
        std::vector<std::int64_t> rowids;
        // Each row's contact number and time stamp as the first pass read them, in the order
        // of rowids or of the plan.
        std::vector<std::uint64_t> fingerprints;
        std::int64_t first = 0;
        std::int64_t last = 0;
        // The rows of each of the contact's attachment groups by the group's key, as the first
        // pass counted them.
        GroupCounts groupSizes;
    };
    enum class Pass { read, needsPlan, unanswerable };
    // Rows as a check found them: each one's rowid (or position in a plan) and fingerprint.
    using Found = std::vector<std::pair<std::int64_t, std::uint64_t>>;

    explicit LinearPlan(Connection& connection) : connection_(connection) {}
    bool readable();
    bool selectsByIndex() const;
    Pass readRows();
    // A row of the first pass as the engine's thread read it, with the keys that only the
    // engine could make: the contact's, and the group's where it is counted.
    struct PassRow {
        std::int64_t rowid = 0;
        ValueKind contactKind = ValueKind::null;
        std::string contact;
        bool oddContact = false; // not plain text: keyed by contactKey
        std::string contactKey;
        ValueKind stampKind = ValueKind::null;
        std::int64_t stamp = 0;
        std::string stampText;
        ValueKind groupKind = ValueKind::null;
        std::string group;
        bool counted = false;  // the row counts in its group
        bool oddGroup = false; // not plain text: keyed by groupKey
        std::string groupKey;
    };
    // Each stored contact number's rows, once its key is known: most rows are found by their
    // number as stored, without making its key again.
    using RowsByStored = std::unordered_map<std::string, Rows*, TextHash, std::equal_to<>>;
    class PassCounter;
    void countRow(const PassRow& row, RowsByStored& rowsByStored);
    void countGroupRow(const PassRow& row, Rows& rows);
    const std::optional<std::string>& oddKeyOf(std::string_view value);
    std::string checkedColumns() const;
    void planRows();
    bool lookUpsFindEveryRow(std::int64_t planned);
    std::optional<std::string> keyOf(std::string_view value);
    std::optional<std::string> patternKeyOf(std::string_view value);
    Found check(const std::string& sql, std::vector<std::string> parameters = {});
    std::optional<Found> checkUnlessCorrupt(const std::string& sql,
                                            std::vector<std::string> parameters = {});
    void fillPlan(const std::vector<std::int64_t>& rowids);
    Found firstPassByRowid(const Rows& rows) const;
    bool lacksOnlyChangedRows(const Found& found, const Rows& rows);
    void renew(std::unique_ptr<ReadSnapshot>& snapshot, bool& unchanged);
    std::unique_ptr<Selection> plainRows(std::unique_ptr<ReadSnapshot> snapshot,
                                         const std::string& contactNumber, const Rows& rows,
                                         bool unchanged);

    Connection& connection_;
    bool textContactColumn_ = false;
    std::string messageColumns_ = "Message.*";
    bool blobsMatch_ = false; // whether the engine's LIKE finds a value stored as a blob
    std::int64_t likePatternLimit_ = 0;
    bool byIndex_ = false;
    std::int64_t passVersion_ = 0; // the store's data version at the first pass
    bool planFindsEveryRow_ = false;
    std::unordered_map<std::string, Rows> rowsByContact_;
    std::string groupKeyBuffer_;
    // The group the first pass counted last, with the contact whose row it was.
    struct Counted {
        std::int64_t* count = nullptr;
        const Rows* rows = nullptr;
        std::string group;
    };
    Counted lastCounted_;
    // Where the client has written since the first pass, the groups of the contact whose rows
    // were asked for last, counted in their snapshot; countsAnswer_ is false when a group's key
    // was not known for certain.
    bool countingGroups_ = false;
    std::string currentKey_;
    const Rows* currentRows_ = nullptr;
    GroupCounts groupCounts_;
    bool countsAnswer_ = false;
    // The group asked for last (a selection's answer is never kept); its texts keep their
    // storage from one group to the next.
    struct GroupAnswer {
        std::string attachmentGroup;
        std::string contactNumber;
        std::int64_t size = -1; // none yet
    };
    GroupAnswer lastGroup_;
    // Keys of values that are not plain text, as the engine's LIKE confirmed them; nothing for
    // a value it reads otherwise than expected.
    std::unordered_map<std::string, std::optional<std::string>> oddKeys_;
};

} // namespace palvo
