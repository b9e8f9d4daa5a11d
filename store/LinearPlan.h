// The linear plan: every contact's message rows and every attachment group's row count, found in
// one pass over MessageEntities, so that a run needs no scan of the table per conversation or per
// grouped row. Contact numbers and groups match as the store's LIKE matches a literal: ASCII
// letters without regard to case, everything else as the engine's LIKE reads it, numbers by
// their text.
#pragma once

#include "store/MessageRows.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvo {

class LinearPlan : public MessageRows {
public:
    // Nothing when the store is not one this can answer for exactly (a column or the table
    // missing, a view or a table without rowids, values the engine's LIKE reads in a way this
    // cannot follow, any error of the engine on the way): the run then selects per conversation
    // and per grouped row, and meets the store's own errors where they arise.
    static std::unique_ptr<LinearPlan> build(Connection& connection);

    // A contact's message rows with all their columns, in ascending order of TimeStampUnixTime;
    // nothing when the contact has none.
    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override;

    // The number of rows of a contact in an attachment group.
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) override;

private:
    // A contact's rows: where the client's index on ContactNumber finds them, by their stored
    // numbers, checked against the rowids the table holds; otherwise by a range of positions in
    // a plan of rowids in the TEMP database.
    struct Rows {
        std::vector<std::string> storedNumbers;
        // In the order of the table's first pass (ascending where the index serves); moved to
        // the plan of rowids where it does not.
        std::vector<std::int64_t> rowids;
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    enum class Pass { read, blobContact, unanswerable };

    explicit LinearPlan(Connection& connection) : connection_(connection) {}
    bool readable();
    bool selectsByIndex() const;
    Pass readRows();
    bool countGroupRow(const Selection& row, const std::string& contactKey);
    bool planRows();
    std::optional<std::string> keyOf(std::string_view value);
    std::optional<std::string> patternKeyOf(std::string_view value);
    bool indexAgrees(const Rows& rows) const;
    std::unique_ptr<Selection> fromTable(const Rows& rows);
    std::unique_ptr<Selection> planRange(std::int64_t first, std::int64_t last,
                                         const char* order) const;

    Connection& connection_;
    bool textContactColumn_ = false;
    std::string messageColumns_ = "Message.*";
    bool blobsMatch_ = false; // whether the engine's LIKE finds a value stored as a blob
    std::int64_t likePatternLimit_ = 0;
    bool byIndex_ = false;
    std::unordered_map<std::string, Rows> rowsByContact_;
    std::unordered_map<std::string, std::int64_t> groupSizes_;
    std::string groupKeyBuffer_;
    // The group asked for last, answered by the plan (a selection's answer is never kept);
    // its texts keep their storage from one group to the next.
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
