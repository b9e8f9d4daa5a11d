// A statement run on the store with its values bound as text, walked row by row, its columns
// read by name without regard to ASCII case.
#pragma once

#include "store/ColumnReader.h"
#include "store/Statement.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace palvo {

class Connection;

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

    // The number of all rows the statement yields, whatever the current position.
    std::int64_t rowCount() const;

    void close() noexcept;

private:
    friend class Connection;

    Statement prepare(const std::string& sql) const;
    void step();
    int columnIndex(std::string_view column) const;
    sqlite3_stmt* openStatement() const;
    void release() noexcept;

    Connection* connection_;
    std::string sql_;
    std::vector<std::string> parameters_;
    Statement statement_;
    std::vector<std::string> columns_; // names with ASCII letters folded, in column order
    bool eof_ = true;
};

} // namespace palvo
