// The linear plan: every contact's message rows and every attachment group's row count, found in
// one pass over MessageEntities, so that a run needs no scan of the table per conversation or per
// grouped row. Contact numbers and groups match as the store's LIKE matches a literal: ASCII
// letters without regard to case, everything else exactly, numbers by their text.
#pragma once

#include "store/MessageRows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvo {

class LinearPlan : public MessageRows {
public:
    // Nothing when the store is not one this can answer for exactly (a column or the table
    // missing, no rowids, contact numbers or groups that are not plain text, any error of the
    // engine on the way): the run then selects per conversation and per grouped row, and meets
    // the store's own errors where they arise.
    static std::unique_ptr<LinearPlan> build(Connection& connection);

    // A contact's message rows with all their columns, in ascending order of TimeStampUnixTime;
    // nothing when the contact has none.
    std::unique_ptr<Selection> messagesOf(const std::string& contactNumber) override;

    // The number of rows of a contact in an attachment group.
    std::int64_t groupSize(const std::string& attachmentGroup,
                           const std::string& contactNumber) override;

private:
    explicit LinearPlan(Connection& connection) : connection_(connection) {}
    bool readable();
    bool selectsByIndex() const;
    bool countRows();
    bool countGroupRow(const Selection& row, const std::string& contactKey);
    bool planRows();
    bool matchesAsLiteral(std::string_view value) const;

    // A contact's rows: where the client's index on ContactNumber finds them, by their stored
    // numbers; otherwise by a range of positions in a plan of rowids in the TEMP database.
    struct Rows {
        std::vector<std::string> storedNumbers;
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    Connection& connection_;
    bool textContactColumn_ = false;
    bool blobsMatch_ = false; // whether the engine's LIKE finds a value stored as a blob
    std::int64_t likePatternLimit_ = 0;
    bool byIndex_ = false;
    std::unordered_map<std::string, Rows> rowsByContact_;
    std::unordered_map<std::string, std::int64_t> groupSizes_;
};

} // namespace palvo
