// The kept archive choice as the system keeps it: what was written last, read back by the next
// start. On Linux in a configuration folder of the test's own (no file: not chosen); on Windows
// in the user's registry (the build's Wine prefix under the test suite), put back as it was.
#include "form/WindowSettings.h"

#include "tests/fixtures/FixtureStore.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace palvo::test {
namespace {

TEST(WindowSettings, readsBackTheLastChoiceWritten) {
#ifndef _WIN32
    const TempFolder config;
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    EXPECT_FALSE(archiveChosen());
#endif
    const bool before = archiveChosen();
    rememberArchiveChoice(true);
    EXPECT_TRUE(archiveChosen());
    rememberArchiveChoice(false);
    EXPECT_FALSE(archiveChosen());
#ifndef _WIN32
    EXPECT_EQ(readFile(config.path() / "Dalmund/PalvoWinExport.conf"),
              "[General]\narchive=false\n");
#endif
    rememberArchiveChoice(before);
}

} // namespace
} // namespace palvo::test
