// A run's message rows read on a thread of their own: it steps the engine through each
// conversation's rows and hands them over in batches, so that the run forms the page of one
// conversation while the engine reads the rows of the next. The rows, group sizes and errors
// reach the run in the order and at the place it would have met them reading the store itself.
#pragma once

#include "store/BatchRing.h"
#include "store/ColumnNames.h"
#include "store/ColumnReader.h"
#include "store/RowSource.h"

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace palvo {

class MessageRows;
class Selection;

class RowFeed : public RowSource {
public:
    // The batches held at once, and when one is full: a few hundred kilobytes each, so that
    // memory stays flat on any store while the hand-overs stay few.
    static constexpr std::size_t batchCount = 4;
    static constexpr std::size_t batchEntries = 1024;
    static constexpr std::size_t batchText = 256 * 1024;

    // Starts reading the rows of these contacts, in this order. Until the feed is gone, only
    // its thread uses rows and their connection.
    RowFeed(MessageRows& rows, std::vector<std::string> contactNumbers);
    // Stops the reading where it is and waits for its thread, whose snapshot then has ended.
    ~RowFeed() override;
    RowFeed(const RowFeed&) = delete;
    RowFeed& operator=(const RowFeed&) = delete;

    // Begins the next contact's rows; raises what asking the store for them raised.
    void beginConversation() override;

    // The conversation's next row, valid until the next call; nullptr after its last row.
    // Raises what stepping to it raised.
    const ColumnReader* nextRow() override;

    // The number of rows in the current row's attachment group, which the reading thread
    // looked up for these names as it read the row; raises what the look-up raised.
    std::int64_t groupSize(std::string_view attachmentGroup,
                           std::string_view contactNumber) const override;

private:
    // A column of a row: its text in the batch's text, and what the engine reads as its number.
    struct Value {
        std::size_t offset = 0;
        std::size_t size = 0;
        std::int64_t integer = 0;
    };
    struct Entry {
        enum class Kind : std::uint8_t { begin, row, end, failure };
        Kind kind = Kind::end;
        std::size_t first = 0;      // a row's first value; a begin's names, if it has rows
        bool hasRows = false;       // begin
        std::int64_t groupSize = 0; // row
        std::exception_ptr failure; // a row's group look-up, or what ended the reading
    };
    // Kept from one use to the next, so that their storage is reused.
    struct Batch {
        std::vector<Entry> entries;
        std::vector<Value> values;
        std::string text;
        std::vector<ColumnNames> names; // of each conversation begun in the batch

        std::string_view textOf(std::size_t value) const noexcept {
            return {text.data() + values[value].offset, values[value].size};
        }
    };
    class Row : public ColumnReader {
    public:
        std::string_view asTextView(std::string_view column) const override;
        std::int32_t asInteger(std::string_view column) const override;
        std::string_view textAt(int index) const noexcept {
            return batch->textOf(first + static_cast<std::size_t>(index));
        }

        const ColumnNames* names = nullptr;
        const Batch* batch = nullptr;
        std::size_t first = 0; // its first value in the batch
    };

    void read();
    void readConversation(const std::string& contactNumber);
    void addRow(const Selection& row);
    Entry& add(Entry::Kind kind);
    void handOverIfFull();
    void handOver(bool more);
    const Entry& nextEntry();

    MessageRows& rows_;
    const std::vector<std::string> contactNumbers_;
    BatchRing<Batch> batches_;
    // The reading thread's own: the batch it fills, and where the conversation's group and
    // contact columns are.
    Batch* filling_;
    int groupColumn_ = -1;
    int contactColumn_ = -1;
    // The run's own: the batch it reads, its next entry, and the current row.
    Batch* current_ = nullptr;
    std::size_t next_ = 0;
    ColumnNames names_;
    int rowGroupColumn_ = -1;
    int rowContactColumn_ = -1;
    const Entry* rowEntry_ = nullptr;
    Row row_;
    std::thread reader_;
};

} // namespace palvo
