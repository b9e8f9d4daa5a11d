// The C library's time zones, chosen through TZ inside the test as a user's environment would.
#include "tests/platform/ZonedTimeCases.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>

namespace palvo {
namespace {

// Points the C library at one zone after another through TZ and compares the platform's clock
// fields and zone name with fixed texts. SetUp() keeps the TZ that was given, useZone() replaces
// it, and TearDown() restores or removes it, so a zone does not reach the next test. The two
// parameterized suites build on this fixture for their tables, and the single tests use it
// directly.
class ZonedTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* given = std::getenv("TZ"))
            saved = given;
    }
    void TearDown() override {
        if (saved)
            ::setenv("TZ", saved->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    // The C library may go on with the zone it read before until tzset() is called.
    static void useZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }

private:
    std::optional<std::string> saved;
};

class ZonedTimeOf : public ZonedTimeTest, public ::testing::WithParamInterface<ZonedCase> {};

TEST_P(ZonedTimeOf, showsTheZonesClockOfThatDate) {
    useZone(GetParam().zone);
    EXPECT_EQ(described(platform::zonedTimeOf(GetParam().unixSeconds)), GetParam().expected)
        << GetParam().zone;
}

INSTANTIATE_TEST_SUITE_P(Zones, ZonedTimeOf, ::testing::ValuesIn(zonedCases));

TEST_F(ZonedTimeTest, localMeanTimeKeepsTheSecondsOfItsOffset) {
    // An offset of 1050 seconds is 17 minutes and 30 seconds, so one rounded to whole minutes
    // would fail here.
    useZone("Europe/Brussels");
    EXPECT_EQ(described(platform::zonedTimeOf(-3000000000)),
              "1874-12-07 18:57:30 +1050 s, weekday 1, day 340");
}

struct NameCase {
    const char* tz;
    const char* expected;
};

class TimeZoneName : public ZonedTimeTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(TimeZoneName, isTheZoneThatTzNames) {
    useZone(GetParam().tz);
    EXPECT_EQ(platform::timeZoneName(), GetParam().expected);
}

// A leading colon and the path of the zone folder are dropped. The last case is a rule, not a
// zone's name, and comes back whole.
INSTANTIATE_TEST_SUITE_P(
    Variables, TimeZoneName,
    ::testing::Values(NameCase{"Europe/Oslo", "Europe/Oslo"},
                      NameCase{":America/New_York", "America/New_York"},
                      NameCase{"/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata"},
                      NameCase{":/usr/share/zoneinfo/Asia/Kolkata", "Asia/Kolkata"},
                      NameCase{"CET-1CEST,M3.5.0,M10.5.0/3", "CET-1CEST,M3.5.0,M10.5.0/3"}));

// As /etc/localtime is, on most systems: a link into the zone folder, here a relative one.
TEST_F(ZonedTimeTest, aZoneFileThatLinksIntoTheZoneFolderIsNamedByItsTarget) {
    const std::filesystem::path folder = ::testing::TempDir() + "ZonedTimeTest-link";
    // A link left by a stopped run would make create_symlink() throw.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::create_symlink("../usr/share/zoneinfo/Asia/Kolkata", folder / "localtime");
    useZone((":" + (folder / "localtime").string()).c_str());
    EXPECT_EQ(platform::timeZoneName(), "Asia/Kolkata");
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace palvo
