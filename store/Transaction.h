// A transaction on a connection's handle that is rolled back unless it was committed, so that
// an error on the way leaves nothing half done.
#pragma once

struct sqlite3;

namespace palvo {

class Transaction {
public:
    explicit Transaction(sqlite3* db); // BEGIN
    ~Transaction();                    // ROLLBACK unless committed
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    void commit();

private:
    sqlite3* db_;
    bool committed_ = false;
};

} // namespace palvo
