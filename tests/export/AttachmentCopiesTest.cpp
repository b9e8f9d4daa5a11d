// The copies of a run when some fail: each link's copy answers how it ended, by its number,
// the failures are counted and listed, and the copies after them are made.
#include "export/AttachmentCopies.h"

#include "tests/fixtures/FixtureStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using Failure = platform::FileCopyResult::Failure;

struct CopyFolders {
    CopyFolders() {
        test::writeFile(downloaded() / "s1" / "a.txt", "a");
        EXPECT_EQ(::mkfifo((downloaded() / "s1" / "rør").c_str(), 0644), 0);
    }
    fs::path downloaded() const { return store.path() / "Downloaded"; }
    std::string exportFolder() const { return test::utf8(output.path() / "Palvo-eksport"); }

    test::TempFolder store;
    test::TempFolder output;
};

TEST(AttachmentCopies, failedAndGoneCopiesAnswerByNumber_theOthersAreMade) {
    CopyFolders folders;
    AttachmentCopies copies(test::utf8(folders.store.path()), folders.exportFolder());
    const CopyLink pipe = copies.linkFor("s1", "rør");
    const CopyLink gone = copies.linkFor("s1", "borte.txt");
    const CopyLink made = copies.linkFor("s1", "a.txt");
    copies.finishPage();

    ASSERT_NE(copies.failureOf(pipe.copy), nullptr);
    EXPECT_EQ(copies.failureOf(pipe.copy)->failure, Failure::notAFile);
    ASSERT_NE(copies.failureOf(gone.copy), nullptr);
    EXPECT_EQ(copies.failureOf(gone.copy)->failure, Failure::gone);
    EXPECT_EQ(copies.failureOf(made.copy), nullptr);
    EXPECT_EQ(copies.totals().filesCopied, 1);
    EXPECT_EQ(copies.totals().failed, 1);
    EXPECT_EQ(copies.totals().gone, 1);
    ASSERT_EQ(copies.failures().size(), 1u);
    EXPECT_EQ(copies.failures().front().source, test::utf8(folders.downloaded() / "s1" / "rør"));
    EXPECT_EQ(test::readFile(fs::path(folders.exportFolder()) / "vedlegg" / "s1" / "a.txt"), "a");
}

// With digests (the archive) a file is copied once however many entries link to it: a later
// page's link to a copy that failed on an earlier page is told so too, and listed once.
TEST(AttachmentCopies, withDigestsEveryLinkToAFailedCopyAnswersItsFailure) {
    CopyFolders folders;
    AttachmentCopies copies(test::utf8(folders.store.path()), folders.exportFolder(), true);
    const CopyLink first = copies.linkFor("s1", "rør");
    copies.finishPage();
    const CopyLink again = copies.linkFor("s1", "rør");
    const CopyLink other = copies.linkFor("s1", "a.txt");
    copies.finishPage();

    EXPECT_EQ(again.copy, first.copy);
    EXPECT_NE(other.copy, first.copy);
    ASSERT_NE(copies.failureOf(again.copy), nullptr);
    EXPECT_EQ(copies.failureOf(again.copy)->failure, Failure::notAFile);
    EXPECT_EQ(copies.failureOf(other.copy), nullptr);
    EXPECT_EQ(copies.failures().size(), 1u);
    EXPECT_EQ(copies.totals().failed, 1);
}

} // namespace
} // namespace palvo
