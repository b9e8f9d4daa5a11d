#include "store/ReadSnapshot.h"

#include "store/Connection.h"

#include <charconv>

namespace palvo {

ReadSnapshot::ReadSnapshot(Connection& connection) : connection_(connection) {
    connection_.execute("BEGIN");
    try {
        const Selection version(connection_, "PRAGMA data_version");
        const std::string_view text = version.asTextView("data_version");
        std::from_chars(text.data(), text.data() + text.size(), version_);
    } catch (...) {
        connection_.execute("ROLLBACK");
        throw;
    }
}

ReadSnapshot::~ReadSnapshot() {
    // After the engine found the store damaged, the transaction can only be rolled back.
    try {
        connection_.execute("COMMIT");
    } catch (const std::exception&) {
        try {
            connection_.execute("ROLLBACK");
        } catch (const std::exception&) {
        }
    }
}

} // namespace palvo
