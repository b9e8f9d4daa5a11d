// A store with the client's schema in a temporary folder, with a connection open on it.
#pragma once

#include "store/Connection.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/fixtures/FixtureStore.h"

#include <string>

namespace palvo::test {

using test::fixedClock;

// A store folder with PalvoKVX.db built from the given rows, and a connection open on it.
struct StoreFolder {
    explicit StoreFolder(const std::string& rows) {
        test::FixtureStore(folder / "PalvoKVX.db").run(rows);
        connection.open(folder / "PalvoKVX.db");
    }
    test::TempFolder folder;
    Connection connection;
};

} // namespace palvo::test
