// Attachment links in a page of the system's ANSI code page: what the code page carries stays as
// it is, every other character goes as its UTF-8 bytes percent-encoded, and the link a browser
// reads from the page's bytes leads back to the stored path. CTest runs this once for each code
// page it sets up (by locale or by manifest).
#include "export/AttachmentLinks.h"
#include "platform/PageEncoding.h"
#include "platform/Utf16.h"
#include "tests/fixtures/CaseName.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <map>
#include <windows.h>

namespace palvo {
namespace {

struct Link {
    const char* name;
    std::string path;                         // UTF-8, as the store and the folder name it
    std::map<unsigned, std::string> expected; // the href (before the page's conversion)
};

const Link links[] = {
    {"norwegian",
     "C:\\Users\\Kari\\\xC3\xA6rlig s\xC3\xB8knad.txt",
     {{1252, "C:\\Users\\Kari\\\xC3\xA6rlig%20s\xC3\xB8knad.txt"},
      {932, "C:\\Users\\Kari\\%C3%A6rlig%20s%C3%B8knad.txt"},
      {1251, "C:\\Users\\Kari\\%C3%A6rlig%20s%C3%B8knad.txt"},
      {65001, "C:\\Users\\Kari\\\xC3\xA6rlig%20s\xC3\xB8knad.txt"}}},
    // 1252 has "Á" and "š" but not "Č", whose best fit would be "C".
    {"sami",
     "C:\\Users\\\xC3\x81nde \xC4\x8Corga\xC5\xA1\\bilde.jpg",
     {{1252, "C:\\Users\\\xC3\x81nde%20%C4%8Corga\xC5\xA1\\bilde.jpg"},
      {1251, "C:\\Users\\%C3%81nde%20%C4%8Corga%C5%A1\\bilde.jpg"},
      {65001, "C:\\Users\\\xC3\x81nde%20\xC4\x8Corga\xC5\xA1\\bilde.jpg"}}},
    {"polish",
     "D:\\\xC5\x81ucja\\\xC5\xBAr\xC3\xB3"
     "d\xC5\x82o.pdf",
     {{1252, "D:\\%C5%81ucja\\%C5%BAr\xC3\xB3"
             "d%C5%82o.pdf"},
      {1251, "D:\\%C5%81ucja\\%C5%BAr%C3%B3d%C5%82o.pdf"},
      {65001, "D:\\\xC5\x81ucja\\\xC5\xBAr\xC3\xB3"
              "d\xC5\x82o.pdf"}}},
    {"greek",
     "C:\\\xCE\xB1\xCE\xB2\\\xCE\xA9.txt",
     {{1252, "C:\\%CE%B1%CE%B2\\%CE%A9.txt"},
      {1251, "C:\\%CE%B1%CE%B2\\%CE%A9.txt"},
      {65001, "C:\\\xCE\xB1\xCE\xB2\\\xCE\xA9.txt"}}},
    {"cyrillic",
     "C:\\\xD0\x94\xD0\xB0\\\xD1\x8F.doc",
     {{1252, "C:\\%D0%94%D0%B0\\%D1%8F.doc"},
      {1251, "C:\\\xD0\x94\xD0\xB0\\\xD1\x8F.doc"},
      {65001, "C:\\\xD0\x94\xD0\xB0\\\xD1\x8F.doc"}}},
    {"chinese",
     "C:\\x\\\xE4\xB8\xAD\xE6\x96\x87.txt",
     {{1252, "C:\\x\\%E4%B8%AD%E6%96%87.txt"},
      {1251, "C:\\x\\%E4%B8%AD%E6%96%87.txt"},
      {932, "C:\\x\\\xE4\xB8\xAD\xE6\x96\x87.txt"},
      {65001, "C:\\x\\\xE4\xB8\xAD\xE6\x96\x87.txt"}}},
    // Escapes of their own (mend 8) stay beside the code page's.
    {"emojiAndEscapes",
     "C:\\x\\\xF0\x9F\x98\x80 #1?.png",
     {{1252, "C:\\x\\%F0%9F%98%80%20%231%3F.png"},
      {932, "C:\\x\\%F0%9F%98%80%20%231%3F.png"},
      {1251, "C:\\x\\%F0%9F%98%80%20%231%3F.png"},
      {65001, "C:\\x\\\xF0\x9F\x98\x80%20%231%3F.png"}}},
};

// What a browser makes of the href in the page's bytes: the code page's characters, each
// "%XX" the byte it names, read as UTF-8.
std::string resolved(const std::string& pageBytes) {
    const int units = ::MultiByteToWideChar(::GetACP(), 0, pageBytes.data(),
                                            static_cast<int>(pageBytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    ::MultiByteToWideChar(::GetACP(), 0, pageBytes.data(), static_cast<int>(pageBytes.size()),
                          wide.data(), units);
    const std::string text = platform::narrowed(wide);
    std::string path;
    for (std::size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size()) {
            path += static_cast<char>(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            path += text[at];
        }
    }
    return path;
}

TEST(AttachmentLinkCodePage, runsUnderTheCodePageItWasStartedFor) {
    const char* expected = std::getenv("PALVO_EXPECTED_CODE_PAGE");
    ASSERT_NE(expected, nullptr);
    EXPECT_EQ(::GetACP(), static_cast<unsigned>(std::atoi(expected)));
}

class AttachmentLinkOf : public ::testing::TestWithParam<Link> {};

TEST_P(AttachmentLinkOf, keepsWhatTheCodePageCarriesAndLeadsBackToThePath) {
    const std::string href = linkTarget(GetParam().path);
    std::string page;
    platform::appendInPageEncoding(page, href);
    EXPECT_EQ(resolved(page), GetParam().path);
    const auto expected = GetParam().expected.find(::GetACP());
    if (expected != GetParam().expected.end()) {
        EXPECT_EQ(href, expected->second);
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, AttachmentLinkOf, ::testing::ValuesIn(links), test::caseName);

} // namespace
} // namespace palvo
