#include "platform/DownloadedFolder.h"

#include "platform/FileSystem.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;

// The folder test must answer as a test of the attachment's whole path does, for every kind of
// entry, at the moment it is asked.
struct EntryCase {
    const char* name;
    std::function<void(const fs::path& serverFolder)> make; // makes the entry "entry" in s1/
    bool holdsFile;
};

class FolderEntry : public ::testing::TestWithParam<EntryCase> {};

TEST_P(FolderEntry, answersAsTheWholePathDoes) {
    test::TempFolder store;
    const fs::path s1 = store.path() / "Downloaded" / "s1";
    fs::create_directories(s1);
    test::writeFile(store.path() / "target.txt", "bytes");
    GetParam().make(s1);
    platform::DownloadedFolder folder(test::utf8(store.path()));

    const std::string whole = test::utf8(s1 / "entry");
    EXPECT_EQ(folder.holdsFile("s1", "entry"), GetParam().holdsFile);
    EXPECT_EQ(platform::fileExists(whole), GetParam().holdsFile);
}

std::vector<EntryCase> entryCases() {
    return {
        EntryCase{"file", [](const fs::path& s1) { test::writeFile(s1 / "entry", "x"); }, true},
        EntryCase{"folder", [](const fs::path& s1) { fs::create_directory(s1 / "entry"); }, false},
        EntryCase{"missing", [](const fs::path&) {}, false},
// Making a symbolic link on Windows takes a privilege or developer mode.
#ifndef _WIN32
        EntryCase{"linkToFile",
                  [](const fs::path& s1) {
                      fs::create_symlink(s1.parent_path().parent_path() / "target.txt",
                                         s1 / "entry");
                  },
                  true},
        EntryCase{"linkToFolder",
                  [](const fs::path& s1) { fs::create_directory_symlink(s1, s1 / "entry"); },
                  false},
        EntryCase{"brokenLink",
                  [](const fs::path& s1) { fs::create_symlink(s1 / "missing", s1 / "entry"); },
                  false},
#endif
    };
}

INSTANTIATE_TEST_SUITE_P(Kinds, FolderEntry, ::testing::ValuesIn(entryCases()),
                         palvo::test::caseName);

TEST(DownloadedFolder, answersAsOfTheMomentItIsAsked) {
    test::TempFolder store;
    platform::DownloadedFolder folder(test::utf8(store.path())); // no Downloaded folder yet
    EXPECT_FALSE(folder.holdsFile("s1", "a.pdf"));

    test::writeFile(store.path() / "Downloaded" / "s1" / "a.pdf", "pdf");
    EXPECT_TRUE(folder.holdsFile("s1", "a.pdf"));

    fs::remove(store.path() / "Downloaded" / "s1" / "a.pdf");
    EXPECT_FALSE(folder.holdsFile("s1", "a.pdf"));
    EXPECT_FALSE(folder.holdsFile("s2", "a.pdf")); // a ServerId without a folder
}

// The whole path of an empty ServerId, "Downloaded//a.pdf", names a file in the folder itself.
TEST(DownloadedFolder, emptyServerIdNamesAFileInTheFolderItself) {
    test::TempFolder store;
    test::writeFile(store.path() / "Downloaded" / "a.pdf", "pdf");
    test::writeFile(store.path() / "a.pdf", "pdf");
    platform::DownloadedFolder folder(test::utf8(store.path()));

    EXPECT_TRUE(folder.holdsFile("", "a.pdf"));
    EXPECT_FALSE(folder.holdsFile("", "b.pdf"));
    EXPECT_TRUE(platform::fileExists(test::utf8(store.path() / "Downloaded") + "//a.pdf"));
}

TEST(DownloadedFolder, namesTheWholePathCouldNotReachHoldNoFile) {
    test::TempFolder store;
    test::writeFile(store.path() / "Downloaded" / "s1" / "a.pdf", "pdf");
    platform::DownloadedFolder folder(test::utf8(store.path()));

    EXPECT_FALSE(folder.holdsFile("s1", std::string("a.pdf\0x", 7)));
    EXPECT_FALSE(folder.holdsFile("s1", std::string(5000, 'a')));
}

} // namespace
} // namespace palvo
