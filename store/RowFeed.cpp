#include "store/RowFeed.h"

#include "platform/Error.h"
#include "store/MessageRows.h"
#include "store/Selection.h"

#include <charconv>
#include <memory>
#include <utility>

namespace palvo {

namespace {

// Whether the engine may read a text as a number other than 0: only one that begins, after white
// space, with a sign or a digit.
bool mayReadAsNumber(std::string_view text) {
    for (const char c : text) {
        if (c == ' ' || (c >= '\t' && c <= '\r'))
            continue;
        return c == '+' || c == '-' || (c >= '0' && c <= '9');
    }
    return false;
}

// Ends the reading thread's work where it is, once the run is gone.
struct Stopped {};

} // namespace

std::string_view RowFeed::Row::asTextView(std::string_view column) const {
    return textAt(names->indexOf(column));
}

std::int32_t RowFeed::Row::asInteger(std::string_view column) const {
    const auto index = static_cast<std::size_t>(names->indexOf(column));
    const auto value = static_cast<std::uint64_t>(batch->values[first + index].integer);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

RowFeed::RowFeed(MessageRows& rows, std::vector<std::string> contactNumbers)
    : rows_(rows), contactNumbers_(std::move(contactNumbers)), batches_(batchCount),
      filling_(&batches_.filling()) {
    reader_ = std::thread([this] { read(); });
}

RowFeed::~RowFeed() {
    batches_.close();
    reader_.join();
}

void RowFeed::read() {
    try {
        for (const std::string& contactNumber : contactNumbers_)
            readConversation(contactNumber);
    } catch (const Stopped&) {
        return;
    } catch (...) {
        add(Entry::Kind::failure).failure = std::current_exception();
    }
    handOver(false);
}

void RowFeed::readConversation(const std::string& contactNumber) {
    // The selection, and with it the conversation's snapshot, ends once its rows are read.
    const std::unique_ptr<Selection> rows = rows_.messagesOf(contactNumber);
    Batch& batch = *filling_;
    Entry& begin = add(Entry::Kind::begin);
    begin.hasRows = rows != nullptr;
    if (rows) {
        begin.first = batch.names.size();
        batch.names.push_back(rows->columns());
        groupColumn_ = rows->columns().find("AttachmentGroup");
        contactColumn_ = rows->columns().find("ContactNumber");
        for (; !rows->eof(); rows->next()) {
            addRow(*rows);
            handOverIfFull();
        }
    }
    add(Entry::Kind::end);
    handOverIfFull();
}

void RowFeed::addRow(const Selection& row) {
    Batch& batch = *filling_;
    Entry& entry = add(Entry::Kind::row);
    entry.first = batch.values.size();
    const auto count = static_cast<int>(row.columns().size());
    for (int i = 0; i < count; ++i) {
        Value& value = batch.values.emplace_back();
        value.offset = batch.text.size();
        const ValueKind kind = row.kindAt(i);
        if (kind == ValueKind::integer) {
            // Its digits made here, as the engine makes them, without converting the value.
            value.integer = row.integerAt(i);
            char digits[24];
            const auto made = std::to_chars(digits, digits + sizeof digits, value.integer);
            batch.text.append(digits, made.ptr);
        } else {
            const std::string_view text = row.textAt(i);
            batch.text.append(text);
            if (kind == ValueKind::real || mayReadAsNumber(text))
                value.integer = row.integerAt(i);
        }
        value.size = batch.text.size() - value.offset;
    }
    // A row whose group or contact column is missing fails on the run's side before its
    // group's size is asked for.
    if (groupColumn_ < 0 || contactColumn_ < 0)
        return;
    // Taken from the batch: the engine made them once already.
    const std::string_view group =
        batch.textOf(entry.first + static_cast<std::size_t>(groupColumn_));
    if (group.empty())
        return;
    try {
        entry.groupSize = rows_.groupSize(
            group, batch.textOf(entry.first + static_cast<std::size_t>(contactColumn_)));
    } catch (...) {
        // The run ends at this row's look-up: nothing after it is read.
        entry.failure = std::current_exception();
        throw;
    }
}

RowFeed::Entry& RowFeed::add(Entry::Kind kind) {
    Entry& entry = filling_->entries.emplace_back();
    entry.kind = kind;
    return entry;
}

void RowFeed::handOverIfFull() {
    if (filling_->entries.size() >= batchEntries || filling_->text.size() >= batchText)
        handOver(true);
    if (batches_.closed())
        throw Stopped{};
}

// Hands the batch being filled over to the run and, if more follows, begins the next once the
// run is done with the one it was last used for.
void RowFeed::handOver(bool more) {
    filling_ = batches_.handOver(!more);
    if (!filling_)
        return;
    filling_->entries.clear();
    filling_->values.clear();
    filling_->text.clear();
    filling_->names.clear();
}

const RowFeed::Entry& RowFeed::nextEntry() {
    while (!current_ || next_ == current_->entries.size()) {
        current_ = batches_.take();
        if (!current_)
            throw Error("The run asked for more rows than the store was asked for");
        next_ = 0;
    }
    rowEntry_ = nullptr;
    return current_->entries[next_++];
}

void RowFeed::beginConversation() {
    const Entry& entry = nextEntry();
    if (entry.kind == Entry::Kind::failure)
        std::rethrow_exception(entry.failure);
    if (!entry.hasRows)
        return;
    names_ = std::move(current_->names[entry.first]);
    rowGroupColumn_ = names_.find("AttachmentGroup");
    rowContactColumn_ = names_.find("ContactNumber");
}

const ColumnReader* RowFeed::nextRow() {
    const Entry& entry = nextEntry();
    if (entry.kind == Entry::Kind::failure)
        std::rethrow_exception(entry.failure);
    if (entry.kind != Entry::Kind::row)
        return nullptr;
    rowEntry_ = &entry;
    row_.names = &names_;
    row_.batch = current_;
    row_.first = entry.first;
    return &row_;
}

std::int64_t RowFeed::groupSize(std::string_view attachmentGroup,
                                std::string_view contactNumber) const {
    if (!rowEntry_ || rowGroupColumn_ < 0 || rowContactColumn_ < 0 ||
        row_.textAt(rowGroupColumn_) != attachmentGroup ||
        row_.textAt(rowContactColumn_) != contactNumber)
        throw Error("A group's size was asked for another row than the current one");
    if (rowEntry_->failure)
        std::rethrow_exception(rowEntry_->failure);
    return rowEntry_->groupSize;
}

} // namespace palvo
