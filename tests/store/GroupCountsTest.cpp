// The table of a contact's group counts: every key counted apart, through growth and probing,
// and a table moved from counts from nothing again.
#include "store/GroupCounts.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace palvo {
namespace {

std::string keyNumber(int number) {
    return "b7cfdc6b-495e-42d7-af19-" + std::to_string(number);
}

// A number is counted once for each round from 1 to 3 that divides it, so 5 ends at 1, 4 at 2 and
// 6 at 3. Keys that were merged or lost while the table grew would show up as a wrong sum.
TEST(GroupCounts, countsEveryKeyApartThroughGrowth) {
    GroupCounts counts;
    for (int round = 1; round <= 3; ++round)
        for (int number = 0; number < 20000; number += round)
            ++counts[keyNumber(number)];
    ++counts[""];
    ++counts["B7CFDC6B-495E-42D7-AF19-0"];

    for (int number = 0; number < 20000; ++number) {
        const int expected = 1 + (number % 2 == 0) + (number % 3 == 0);
        ASSERT_EQ(counts.countOf(keyNumber(number)), expected) << number;
    }
    EXPECT_EQ(counts.countOf(""), 1);
    EXPECT_EQ(counts.countOf("B7CFDC6B-495E-42D7-AF19-0"), 1);
    // Neither key was ever counted: one is the first number past the range, the other the prefix
    // that all the numbered keys share.
    EXPECT_EQ(counts.countOf(keyNumber(20000)), 0);
    EXPECT_EQ(counts.countOf("b7cfdc6b-495e-42d7-af19-"), 0);
}

TEST(GroupCounts, startsFromNothingWhenClearedOrMovedFrom) {
    GroupCounts counts;
    for (int number = 0; number < 100; ++number)
        counts[keyNumber(number)] = number;
    GroupCounts kept = std::move(counts);
    // Counting up tells a fresh entry from a leftover: key 99 gives 1 here, but would give 100 had
    // the move left its old count behind.
    for (int number = 0; number < 100; ++number)
        ++counts[keyNumber(number)];
    EXPECT_EQ(counts.countOf(keyNumber(99)), 1);
    EXPECT_EQ(kept.countOf(keyNumber(99)), 99);

    kept.clear();
    EXPECT_EQ(kept.countOf(keyNumber(99)), 0);
    ++kept[keyNumber(99)];
    EXPECT_EQ(kept.countOf(keyNumber(99)), 1);
}

} // namespace
} // namespace palvo
