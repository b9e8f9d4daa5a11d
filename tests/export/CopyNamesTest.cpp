// Copies on a disk that compares names without regard to case: attachments whose paths that
// disk takes for one get one copy each, in the folder made first, linked by their own names.
#include "export/CopyNames.h"

#include "export/AttachmentCopies.h"
#include "platform/AsciiCase.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace palvo {
namespace {

// The comparison of a disk that ignores the case of ASCII letters, as Windows' does.
std::string caseBlindKey(const std::string& name) {
    return foldedAscii(name);
}

using Attachment = std::pair<std::string, std::string>; // ServerId, FileName

struct NamesCase {
    const char* name;
    std::vector<Attachment> asked;
    std::vector<std::string> paths;
};

void PrintTo(const NamesCase& c, std::ostream* out) {
    *out << c.name;
}

class CopyNamesOnACaseBlindDisk : public ::testing::TestWithParam<NamesCase> {};

TEST_P(CopyNamesOnACaseBlindDisk, giveEveryAttachmentACopyOfItsOwn) {
    CopyNames names(caseBlindKey);
    std::vector<std::string> paths;
    for (const auto& [serverId, fileName] : GetParam().asked)
        paths.push_back(names.pathFor(serverId, fileName));
    EXPECT_EQ(paths, GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    Attachments, CopyNamesOnACaseBlindDisk,
    ::testing::Values(
        NamesCase{"distinctPathsAsTheyAre",
                  {{"s1", "a.txt"}, {"s1", "b.txt"}, {"s2", "a.txt"}},
                  {"s1/a.txt", "s1/b.txt", "s2/a.txt"}},
        NamesCase{
            "sameAttachmentSameCopy", {{"s1", "a.txt"}, {"s1", "a.txt"}}, {"s1/a.txt", "s1/a.txt"}},
        NamesCase{"foldersOfOneNameShareTheFirstsSpelling",
                  {{"abc", "x.txt"}, {"ABC", "y.txt"}},
                  {"abc/x.txt", "abc/y.txt"}},
        NamesCase{"collidingFilesNumberedBeforeTheExtension",
                  {{"abc", "x.txt"}, {"ABC", "X.TXT"}, {"Abc", "x.Txt"}, {"ABC", "X.TXT"}},
                  {"abc/x.txt", "abc/X (2).TXT", "abc/x (3).Txt", "abc/X (2).TXT"}},
        NamesCase{"numberedNameTakenAlready",
                  {{"s", "a.txt"}, {"s", "a (2).txt"}, {"s", "A.TXT"}},
                  {"s/a.txt", "s/a (2).txt", "s/A (3).TXT"}},
        NamesCase{"namesWithoutExtension",
                  {{"s", "readme"}, {"s", "README"}, {"s", ".profile"}, {"s", ".PROFILE"}},
                  {"s/readme", "s/README (2)", "s/.profile", "s/.PROFILE (2)"}}),
    test::caseName);

#ifndef _WIN32
// Two downloaded files that a case-blind disk would take for one (an export from this disk onto
// such a disk): both are copied, each with its own content, and linked where they are. On
// Windows the two sources are one file themselves.
TEST(AttachmentCopiesOnACaseBlindDisk, copyEachFileToItsOwnPath) {
    test::TempFolder store;
    test::TempFolder output;
    test::writeFile(store.path() / "Downloaded" / "abc" / "x.txt", "first");
    test::writeFile(store.path() / "Downloaded" / "ABC" / "X.TXT", "second");
    const std::string exportFolder = test::utf8(output.path() / "Palvo-eksport");
    std::vector<std::string> links;
    {
        AttachmentCopies copies(test::utf8(store.path()), exportFolder, false, caseBlindKey);
        links.push_back(copies.linkFor("abc", "x.txt").href);
        links.push_back(copies.linkFor("ABC", "X.TXT").href);
        copies.finishPage();
    }

    EXPECT_EQ(links,
              (std::vector<std::string>{"vedlegg/abc/x.txt", "vedlegg/abc/X%20%282%29.TXT"}));
    EXPECT_EQ(test::folderSnapshot(output.path() / "Palvo-eksport"),
              "vedlegg\n5\n<dir>\nvedlegg/abc\n5\n<dir>\nvedlegg/abc/X (2).TXT\n6\nsecond\n"
              "vedlegg/abc/x.txt\n5\nfirst\n");
}
#endif

} // namespace
} // namespace palvo
