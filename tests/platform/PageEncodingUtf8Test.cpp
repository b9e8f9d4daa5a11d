// The UTF-8 page encoding: well-formed text as it is, one U+FFFD for each maximal subpart of
// malformed text, as the Unicode standard and WHATWG's decoder count them.
#include "platform/PageEncoding.h"
#include "tests/fixtures/CaseName.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

struct EncodingCase {
    const char* name;
    std::string text;
    std::string bytes; // "~" stands for U+FFFD
};

class PageEncodingUtf8 : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(PageEncodingUtf8, writesWellFormedTextAsItIsAndEachMalformedPartAsOneReplacement) {
    // The text before the call shows that the function appends and leaves what is already there.
    std::string expected = "kept";
    // Each "~" becomes the three bytes of U+FFFD, so "a~" expects four bytes. A case can therefore
    // not expect a real "~".
    for (char c : GetParam().bytes)
        expected += c == '~' ? std::string("\xEF\xBF\xBD") : std::string(1, c);
    std::string bytes = "kept";
    platform::appendInPageEncoding(bytes, GetParam().text);
    EXPECT_EQ(bytes, expected);
}

const char asciiWithNul[] = "ASCII over eight bytes, a NUL \0, ";
// The explicit length keeps the NUL inside the text and drops only the one that ends the literal.
// The characters after it include the neighbours of the surrogates, U+D7FF and U+E000, and the
// first and last of four bytes, U+10000 and U+10FFFF.
const std::string wellFormed =
    std::string(asciiWithNul, sizeof asciiWithNul - 1) +
    "\xC3\xB8 \xE2\x82\xAC \xED\x9F\xBF \xEE\x80\x80 \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF";

// The counts depend on how far a sequence could still be valid. E2 82 is the start of a real
// character and gives one replacement, while E0 cannot be followed by 80, so E0 80 AF gives three.
// Some literals are split because a hex escape would otherwise take in a following letter such as
// "a".
INSTANTIATE_TEST_SUITE_P(
    Texts, PageEncodingUtf8,
    ::testing::Values(
        EncodingCase{"wellFormed", wellFormed, wellFormed}, EncodingCase{"empty", "", ""},
        EncodingCase{"loneContinuationBytes", "\x80\xBF", "~~"},
        EncodingCase{"bytesThatNeverLead", "\xC0\xAF \xC1\xBF \xF5\x80 \xFF", "~~ ~~ ~~ ~"},
        EncodingCase{"overlongForms", "\xE0\x80\xAF \xF0\x8F\xBF\xBF", "~~~ ~~~~"},
        EncodingCase{"surrogates", "\xED\xA0\x80\xED\xBF\xBF", "~~~~~~"},
        EncodingCase{"aboveTheLastCodePoint", "\xF4\x90\x80\x80", "~~~~"},
        EncodingCase{"truncatedAtTheEnd", "a\xE2\x82", "a~"},
        EncodingCase{"truncatedBeforeAnotherCharacter",
                     "\xF0\x9F\x98"
                     "a\xC3"
                     "\xC3\xB8",
                     "~a~\xC3\xB8"},
        // The example of the Unicode standard's table 3-8.
        EncodingCase{"unicodeTableExample", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
                     "a~~~b~c~~d"},
        EncodingCase{"malformedInsideAndAfterLongAsciiRuns", "abcdefg\xFFhijklmnopqrstuvwxyz\xFF",
                     "abcdefg~hijklmnopqrstuvwxyz~"},
        EncodingCase{"twoByteLettersAmidLongAsciiRuns",
                     "Skal vi m\xC3\xB8tes p\xC3\xA5 fredag? \xC3\x28 \xC3\xA6\xC3",
                     "Skal vi m\xC3\xB8tes p\xC3\xA5 fredag? ~( \xC3\xA6~"}),
    palvo::test::caseName);

} // namespace
} // namespace palvo
