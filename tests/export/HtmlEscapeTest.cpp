#include "export/HtmlEscape.h"

#include "tests/fixtures/CaseName.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

struct EscapeCase {
    const char* name;
    std::string text;
    std::string escaped;
};

class HtmlEscape : public testing::TestWithParam<EscapeCase> {};

// Text is checked eight bytes at a time: special characters at either end of such a piece, in
// the short rest after the last one, and beside bytes beyond ASCII.
TEST_P(HtmlEscape, appendsTheTextWithEverySpecialCharacterAsItsReference) {
    std::string line = "<p>";
    appendHtmlEscaped(line, GetParam().text);
    EXPECT_EQ(line, "<p>" + GetParam().escaped);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, HtmlEscape,
    testing::Values(EscapeCase{"empty", "", ""},
                    EscapeCase{"plain", "Hei Kari, ses i morgen?", "Hei Kari, ses i morgen?"},
                    EscapeCase{"everySpecial", "&<>\"", "&amp;&lt;&gt;&quot;"},
                    EscapeCase{"atBothEndsOfAPiece", "&234567<", "&amp;234567&lt;"},
                    EscapeCase{"atTheStartOfTheSecondPiece", "12345678>abc", "12345678&gt;abc"},
                    EscapeCase{"inTheRestAfterTheLastPiece", "12345678123\"", "12345678123&quot;"},
                    EscapeCase{"besideBytesBeyondAscii",
                               "bl\xC3\xA5&b\xC3\xA6r<\xE2\x82\xAC\xFF\x80>",
                               "bl\xC3\xA5&amp;b\xC3\xA6r&lt;\xE2\x82\xAC\xFF\x80&gt;"},
                    EscapeCase{"neighboursOfTheSpecialCharacters", "%'=;?!*+,-./:@[]^_`{|}~'",
                               "%'=;?!*+,-./:@[]^_`{|}~'"},
                    EscapeCase{"nul", std::string("a\0&b", 4), std::string("a\0&amp;b", 8)}),
    test::caseName);

} // namespace
} // namespace palvo
