// Shared pieces of the export tests: a fixed clock with simple formats, and a store with the
// client's schema in a temporary folder.
#pragma once

#include "export/Clock.h"
#include "store/Connection.h"
#include "tests/fixtures/FixtureStore.h"

#include <cstdio>
#include <string>

namespace palvo::testing {

// Dates as "dd.mm.yyyy", times as "hh:mm:ss"; the local clock stands at 2026-12-15 09:05:03.
inline Clock fixedClock() {
    Clock clock;
    clock.localNow = [] {
        std::tm time{};
        time.tm_year = 126;
        time.tm_mon = 11;
        time.tm_mday = 15;
        time.tm_hour = 9;
        time.tm_min = 5;
        time.tm_sec = 3;
        return time;
    };
    clock.shortDate = [](const std::tm& time) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d.%02d.%04d", time.tm_mday, time.tm_mon + 1,
                      time.tm_year + 1900);
        return std::string(text);
    };
    clock.longTime = [](const std::tm& time) {
        char text[32];
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.tm_hour, time.tm_min, time.tm_sec);
        return std::string(text);
    };
    return clock;
}

// A store folder with PalvoKVX.db built from the given rows, and a connection open on it.
struct StoreFolder {
    explicit StoreFolder(const std::string& rows) {
        fixtures::FixtureStore(folder / "PalvoKVX.db").run(rows);
        connection.open(folder / "PalvoKVX.db");
    }
    fixtures::TempFolder folder;
    Connection connection;
};

} // namespace palvo::testing
