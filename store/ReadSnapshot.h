// One read transaction on the store: every statement run while it lasts sees the store as it was
// when it began (in rollback-journal mode by keeping the read lock, so a client's commit waits
// until it ends: keep it short).
#pragma once

#include "store/Selection.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace palvo {

class Connection;

class ReadSnapshot {
public:
    // Begins the transaction and reads the store's data version, which takes the snapshot.
    explicit ReadSnapshot(Connection& connection);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

    // The same in two snapshots of one connection exactly when no other connection committed a
    // change to the store between them.
    std::int64_t version() const noexcept { return version_; }

private:
    Connection& connection_;
    std::int64_t version_ = 0;
};

namespace detail {
struct SnapshotHolder {
    std::unique_ptr<ReadSnapshot> snapshot;
};
} // namespace detail

// A selection run inside a snapshot that ends with it: the statement is finalized before the
// transaction ends (bases are destroyed in reverse order).
class SnapshotSelection : private detail::SnapshotHolder, public Selection {
public:
    SnapshotSelection(std::unique_ptr<ReadSnapshot> owned, Connection& connection, std::string sql,
                      std::vector<std::string> parameters = {})
        : SnapshotHolder{std::move(owned)},
          Selection(connection, std::move(sql), std::move(parameters)) {}
};

} // namespace palvo
