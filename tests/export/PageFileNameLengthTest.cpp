// Page names on Windows are as long as NTFS allows: 255 UTF-16 units, whatever their length in
// UTF-8, a character beyond U+FFFF counting two. (Names only: Wine keeps files on a Unix file
// system with its own limit of 255 bytes, so pages this long are not created here.)
#include "export/PageFile.h"
#include "tests/fixtures/CaseName.h"

#include <gtest/gtest.h>
#include <vector>

namespace palvo {
namespace {

// The start given, then the character so many times.
std::string repeated(const std::string& character, int count, std::string text = {}) {
    for (int i = 0; i < count; ++i)
        text += character;
    return text;
}

const std::string o = "\xC3\xB8";             // one unit, two bytes
const std::string emoji = "\xF0\x9F\x98\x80"; // two units, four bytes

struct LengthCase {
    const char* name;
    std::string title;
    std::vector<std::string> names; // of the same title given again and again
};

class PageFileNameLength : public ::testing::TestWithParam<LengthCase> {};

TEST_P(PageFileNameLength, isCutAtTheUtf16LimitOfNtfs) {
    PageFileNames names;
    std::vector<std::string> given;
    for (std::size_t copy = 0; copy < GetParam().names.size(); ++copy)
        given.push_back(names.nameFor(GetParam().title));
    EXPECT_EQ(given, GetParam().names);
}

INSTANTIATE_TEST_SUITE_P(
    Titles, PageFileNameLength,
    ::testing::Values(
        // 209 units, 409 bytes: whole, the contact's number included.
        LengthCase{"twoHundredLettersKeepTheirNumber",
                   repeated(o, 200) + " (1) ",
                   {repeated(o, 200) + " (1) .htm", repeated(o, 200) + " (1)  (2).htm"}},
        LengthCase{"cutAtExactlyTheLimit",
                   repeated(o, 300),
                   {repeated(o, 251) + ".htm", repeated(o, 247) + " (2).htm"}},
        LengthCase{"emojiCountTwiceAndStayWhole",
                   repeated(emoji, 130, "a"),
                   {repeated(emoji, 125, "a") + ".htm", repeated(emoji, 123, "a") + " (2).htm"}},
        LengthCase{"malformedBytesCountAsOneReplacementEach",
                   std::string(300, '\xFF'),
                   {std::string(251, '\xFF') + ".htm"}}),
    test::caseName);

} // namespace
} // namespace palvo
