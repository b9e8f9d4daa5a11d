// What the engine's LIKE reads from a text, as the linear plan keys it: for texts with NUL,
// malformed UTF-8 and non-characters, the engine's own LIKE must match the text with the
// characters the plan makes of it, and not with the text one character longer.
#include "store/LikeText.h"

#include "store/Connection.h"
#include "store/MessageStore.h"
#include "tests/fixtures/CaseName.h"
#include "tests/store/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace palvo {
namespace {

struct TextCase {
    const char* name;
    std::string text;
    std::string characters; // as plain text
};

void PrintTo(const TextCase& c, std::ostream* out) {
    *out << c.name;
}

class LikeCharacters : public ::testing::TestWithParam<TextCase> {};

TEST_P(LikeCharacters, areWhatTheEnginesLikeReads) {
    const TextCase& c = GetParam();
    EXPECT_FALSE(isPlainText(c.text));
    EXPECT_EQ(likeCharacters(c.text), c.characters);
    EXPECT_TRUE(isPlainText(c.characters));

    test::TempFolder folder;
    test::FixtureStore(folder.path() / test::storeName).run("");
    Connection connection;
    connection.open(folder / test::storeName);
    const auto matches = [&](const std::string& pattern) {
        return Selection(connection, "SELECT ?1 LIKE ?2 ESCAPE '\\' AS Matches",
                         {c.text, likeLiteral(pattern)})
            .asInteger("Matches");
    };
    EXPECT_EQ(matches(c.characters), 1);
    EXPECT_EQ(matches(c.characters + "x"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LikeCharacters,
    ::testing::Values(TextCase{"ff", "a\xFF", "a\xEF\xBF\xBD"},
                      TextCase{"nulEndsTheText", std::string("ab\0cd", 5), "ab"},
                      TextCase{"strayContinuationByte", "a\x80z", "a\xC2\x80z"},
                      TextCase{"truncatedSequence", "a\xC3", "a\xEF\xBF\xBD"},
                      TextCase{"leadWithoutContinuation", "\xE2z", "\xEF\xBF\xBDz"},
                      TextCase{"overlongSlash", "\xC0\xAF", "\xEF\xBF\xBD"},
                      TextCase{"overlongTwoBytes", "\xE0\x82\x80", "\xC2\x80"},
                      TextCase{"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD"},
                      TextCase{"nonCharacterFFFE", "%\xEF\xBF\xBE_", "%\xEF\xBF\xBD_"},
                      TextCase{"percentAfterLead", "\xC3%", "\xEF\xBF\xBD%"}),
    test::caseName);

} // namespace
} // namespace palvo
