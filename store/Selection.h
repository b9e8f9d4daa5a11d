// A statement run on the store with its values bound as text, walked row by row, its columns
// read by name without regard to ASCII case.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3_stmt;

namespace palvo {

class Connection;

class Selection {
public:
    // Runs the statement; afterwards it stands on its first row, or at its end.
    Selection(Connection& connection, std::string sql, std::vector<std::string> parameters = {});
    ~Selection();
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;

    bool eof() const noexcept { return eof_; }
    void next();

    // NULL reads as empty text, an integer as its decimal digits, a text exactly as stored.
    std::string asText(std::string_view column) const;
    // The same text without a copy, valid until the selection moves or closes.
    std::string_view asTextView(std::string_view column) const;
    // NULL reads as 0; an integer's lowest 32 bits are taken as a signed value.
    std::int32_t asInteger(std::string_view column) const;

    // The number of all rows the statement yields, whatever the current position.
    std::int64_t rowCount() const;

    void close() noexcept;

private:
    friend class Connection;

    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    using Statement = std::unique_ptr<sqlite3_stmt, Finalizer>;

    Statement prepare(const std::string& sql) const;
    void bindParameters(sqlite3_stmt* statement) const;
    void step();
    int columnIndex(std::string_view column) const;
    sqlite3_stmt* openStatement() const;
    [[noreturn]] void raiseEngineError() const;
    void release() noexcept;

    Connection* connection_;
    std::string sql_;
    std::vector<std::string> parameters_;
    Statement statement_;
    std::vector<std::string> columns_; // names with ASCII letters folded, in column order
    bool eof_ = true;
};

} // namespace palvo
