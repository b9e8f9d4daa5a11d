// A statement run on the store with its values bound as text, walked row by row, its columns
// read by name without regard to ASCII case.
#pragma once

#include "store/ColumnNames.h"
#include "store/ColumnReader.h"
#include "store/Statement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class Connection;

// The kinds of value the engine stores, by its own numbers.
enum class ValueKind { integer = 1, real = 2, text = 3, blob = 4, null = 5 };

class Selection : public ColumnReader {
public:
    // Runs the statement; afterwards it stands on its first row, or at its end.
    Selection(Connection& connection, std::string sql, std::vector<std::string> parameters = {});
    ~Selection() override;
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    bool eof() const noexcept { return eof_; }
    void next();

    std::string_view asTextView(std::string_view column) const override;
    std::int32_t asInteger(std::string_view column) const override;

    // The same by the column's place, found once with indexOf(), for reads of many rows. A
    // value's kind must be read before its text: reading it as text may convert it.
    int indexOf(std::string_view column) const;
    ValueKind kindAt(int index) const;
    std::string_view textAt(int index) const;
    std::int64_t integerAt(int index) const;
    const ColumnNames& columns() const noexcept { return columns_; }

    // The number of all rows the statement yields, whatever the current position.
    std::int64_t rowCount() const;

    void close() noexcept;

private:
    friend class Connection;

    void bind(Statement& statement) const;
    void step();
    sqlite3_stmt* openStatement() const;
    void release() noexcept;

    Connection* connection_;
    std::string sql_;
    std::vector<std::string> parameters_;
    Statement statement_;
    ColumnNames columns_;
    bool eof_ = true;
};

} // namespace palvo
