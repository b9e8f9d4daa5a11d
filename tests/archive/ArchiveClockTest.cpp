/*
 * Checks how ArchiveClock writes times and dates, in a local zone and in UTC. The fixture gives
 * the clock a false zone that notes each instant it is asked for, so the tests can compare both
 * the text and the questions behind it.
 */
#include "archive/ArchiveClock.h"

#include <gtest/gtest.h>
#include <vector>

namespace palvo {
namespace {

// A zone one hour east of UTC that records the instants it was asked for.
struct FixedZone {
    // A pointer, so that the const call can record and copies of the zone share one list.
    std::vector<std::int64_t>* asked;
    platform::ZonedTime operator()(std::int64_t unixSeconds) const {
        asked->push_back(unixSeconds);
        std::tm local{};
        // The same local time for any instant, which shows that the clock takes its fields from
        // here.
        local.tm_year = 2024 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 1;
        local.tm_hour = 10;
        local.tm_min = 30;
        local.tm_sec = 12;
        return {local, 3600};
    }
};

class ArchiveClockTest : public ::testing::Test {
protected:
    ArchiveClockTest() {
        clock.zonedTimeOf = FixedZone{&asked};
        clock.timeZoneName = [] { return std::string("Europe/Oslo"); };
    }
    std::vector<std::int64_t> asked;
    ArchiveClock clock;
};

TEST_F(ArchiveClockTest, localTimesComeFromTheZoneWithTheirOffset) {
    std::string line;
    clock.appendTime(line, 1709285412999);
    EXPECT_EQ(line, "2024-03-01 10:30:12 (UTC+01:00)");
    EXPECT_EQ(clock.dateOf(-1500), "2024-03-01");
    // Milliseconds are cut towards zero: -1500 becomes -1, where rounding down would give -2.
    EXPECT_EQ(asked, (std::vector<std::int64_t>{1709285412, -1}));
    EXPECT_EQ(clock.zoneLabel(), "Europe/Oslo");
}

TEST_F(ArchiveClockTest, utcTimesNeverAskTheZone) {
    clock.utc = true;
    std::string line;
    clock.appendTime(line, 1709285412999);
    line += " / ";
    clock.appendTime(line, -1500);
    EXPECT_EQ(line, "2024-03-01 09:30:12 (UTC) / 1969-12-31 23:59:59 (UTC)");
    EXPECT_EQ(clock.dateOf(-1500), "1969-12-31");
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(clock.zoneLabel(), "UTC");
}

} // namespace
} // namespace palvo
