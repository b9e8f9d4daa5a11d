// Every contact's message rows and every attachment group's row count, found in one pass over
// MessageEntities, so that a run needs no scan of the table per conversation or per grouped row.
// Contact numbers and groups match as the store's LIKE matches a literal: ASCII letters without
// regard to case, everything else exactly, numbers by their text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace palvo {

class Connection;
class Selection;

class MessageIndex {
public:
    // Nothing when MessageEntities cannot be read this way (a column or the table missing):
    // the run then selects per conversation, meeting the store's own error where it arises.
    static std::unique_ptr<MessageIndex> build(Connection& connection);

    // A contact's message rows with all their columns, in ascending order of TimeStampUnixTime.
    std::unique_ptr<Selection> messagesOf(Connection& connection,
                                          std::string_view contactNumber) const;

    // The number of rows of a contact in an attachment group.
    std::int64_t groupSize(std::string_view attachmentGroup, std::string_view contactNumber) const;

private:
    static bool selectsByIndex(Connection& connection);
    bool countRows(Connection& connection);
    void countGroupRow(const Selection& row, const std::string& contactKey);
    void planRows(Connection& connection);

    // A contact's rows: where the client's index on ContactNumber finds them, by their stored
    // numbers; otherwise by a range of positions in a plan of rowids.
    struct Rows {
        std::vector<std::string> storedNumbers;
        std::int64_t first = 0;
        std::int64_t last = 0;
    };
    bool blobsMatch_ = false; // whether LIKE finds a contact number stored as a blob
    bool byIndex_ = false;
    std::unordered_map<std::string, Rows> rowsByContact_;
    std::unordered_map<std::string, std::int64_t> groupSizes_;
};

} // namespace palvo
