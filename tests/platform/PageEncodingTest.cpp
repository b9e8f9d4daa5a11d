// Page text in the system's ANSI code page: characters inside and outside it, best-fit ones,
// an emoji and malformed UTF-8, and UTF-8 with its byte order mark where the code page is
// 65001. CTest runs this once for each code page it sets up (by locale or by manifest).
#include "platform/PageEncoding.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>

namespace palvo {
namespace {

struct Conversion {
    const char* name;
    std::string text;                         // UTF-8, as the store holds it
    std::map<unsigned, std::string> expected; // the page's bytes by code page
};

// Where the code page has no character of its own, the system's best fit or its default
// character "?" stands in; UTF-8 keeps every character and writes malformed bytes as U+FFFD.
const Conversion conversions[] = {
    {"ascii", "Hei <p>", {{1252, "Hei <p>"}, {1250, "Hei <p>"}, {65001, "Hei <p>"}}},
    {"norwegianLetters",
     "\xC3\x86r\xC3\xB8 p\xC3\xA5",
     {{1252, "\xC6r\xF8 p\xE5"}, {1250, "Aro pa"}, {65001, "\xC3\x86r\xC3\xB8 p\xC3\xA5"}}},
    {"polishLetters",
     "\xC5\x81\xC3\xB3"
     "d\xC5\xBA",
     {{1252, "L\xF3"
             "dz"},
      {1250, "\xA3\xF3"
             "d\x9F"},
      {65001, "\xC5\x81\xC3\xB3"
              "d\xC5\xBA"}}},
    {"euroSign", "\xE2\x82\xAC", {{1252, "\x80"}, {1250, "\x80"}, {65001, "\xE2\x82\xAC"}}},
    {"curlyQuotes",
     "\xE2\x80\x9Cja\xE2\x80\x9D",
     {{1252, "\x93ja\x94"}, {1250, "\x93ja\x94"}, {65001, "\xE2\x80\x9Cja\xE2\x80\x9D"}}},
    {"infinityBestFit", "\xE2\x88\x9E", {{1252, "8"}, {65001, "\xE2\x88\x9E"}}},
    {"chineseDefaultCharacter",
     "\xE4\xB8\xAD",
     {{1252, "?"}, {1250, "?"}, {65001, "\xE4\xB8\xAD"}}},
    // One default character for each of the emoji's two UTF-16 units.
    {"emoji", "\xF0\x9F\x98\x80", {{1252, "??"}, {1250, "??"}, {65001, "\xF0\x9F\x98\x80"}}},
    {"malformedUtf8",
     "a\xFF"
     "b\xC3",
     {{1252, "a?b?"},
      {1250, "a?b?"},
      {65001, "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"}}},
};

// The code page that CTest set up for this run; a run whose set-up did not take fails here
// instead of passing on another code page's table.
TEST(PageEncoding, runsUnderTheCodePageItWasStartedFor) {
    const char* expected = std::getenv("PALVO_EXPECTED_CODE_PAGE");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(::GetACP(), static_cast<unsigned>(std::atoi(expected)));
}

TEST(PageEncoding, byteOrderMarkOnlyForUtf8) {
    EXPECT_EQ(platform::pagePreamble(), ::GetACP() == CP_UTF8 ? "\xEF\xBB\xBF" : "");
}

class PageEncodingOf : public ::testing::TestWithParam<Conversion> {};

TEST_P(PageEncodingOf, isTheSystemsConversion) {
    const auto expected = GetParam().expected.find(::GetACP());
    if (expected == GetParam().expected.end())
        GTEST_SKIP() << "no expectation for code page " << ::GetACP();
    std::string bytes = "<";
    platform::appendInPageEncoding(bytes, GetParam().text);
    EXPECT_EQ(bytes, "<" + expected->second);
}

INSTANTIATE_TEST_SUITE_P(Texts, PageEncodingOf, ::testing::ValuesIn(conversions),
                         [](const auto& testCase) { return std::string(testCase.param.name); });

} // namespace
} // namespace palvo
