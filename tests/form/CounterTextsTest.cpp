// The counters as the status panels and palvo-export's totals line word them.
#include "form/CounterTexts.h"

#include "tests/fixtures/CaseName.h"

#include <gtest/gtest.h>

namespace palvo::test {
namespace {

struct CountersCase {
    const char* name;
    ExportCounters counters;
    std::string line;
};

class CounterTexts : public ::testing::TestWithParam<CountersCase> {};

// Both functions are held to the same literal line, so a change of wording or order in just one of
// them fails here.
TEST_P(CounterTexts, totalsLineJoinsThePanelTextsWithTwoBlanks) {
    const CountersCase& c = GetParam();
    const std::array<std::string, 4> panels = panelCountTexts(c.counters);
    EXPECT_EQ(panels[0] + "  " + panels[1] + "  " + panels[2] + "  " + panels[3], c.line);
    EXPECT_EQ(totalsLine(c.counters), c.line);
}

// The braces fill the counters in declaration order, which is also the order of the panels. The
// lowest int is written as -2147483647 - 1 because the literal 2147483648 doesn't fit an int.
// Negative counts can show that numbers are printed as they are, neither clamped nor grouped.
INSTANTIATE_TEST_SUITE_P(
    Counts, CounterTexts,
    ::testing::Values(
        CountersCase{"zeros", {}, "Samtaler: 0  Meldinger: 0  Filer: 0  Filer på server: 0"},
        CountersCase{"extremesWithoutDigitGrouping",
                     {1234567, 2147483647, -2147483647 - 1, -1},
                     "Samtaler: 1234567  Meldinger: 2147483647  Filer: -2147483648  Filer på "
                     "server: -1"}),
    palvo::test::caseName);

} // namespace
} // namespace palvo::test
