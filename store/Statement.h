// A prepared statement of the engine, owned for its whole life and finalized exactly once.
// Every statement the program and its tools prepare is one of these.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace palvo {

class Statement {
public:
    Statement() = default;
    // Prepares the SQL on the handle; raises the engine's error as the store's error class.
    Statement(sqlite3* db, std::string_view sql);

    explicit operator bool() const noexcept { return statement_ != nullptr; }
    sqlite3_stmt* get() const noexcept { return statement_.get(); }

    // Binds without a copy: the text must stay unchanged until the statement is reset.
    // data() of an empty text is never null, so '' binds as text and not as NULL.
    void bindText(int index, std::string_view value);
    void bindInteger(int index, std::int64_t value);
    void bindNull(int index);
    void clearBindings() noexcept;

    // True while the statement yields rows, false once it is done.
    bool step();
    // Rewinds the statement and ends its read, keeping its bound values.
    void reset() noexcept;
    void finalize() noexcept { statement_.reset(); }

private:
    [[noreturn]] void raise() const;

    struct Finalizer {
        void operator()(sqlite3_stmt* statement) const noexcept;
    };
    sqlite3* db_ = nullptr;
    std::unique_ptr<sqlite3_stmt, Finalizer> statement_;
};

} // namespace palvo
