// Copies leave nothing of their own behind: a copy stopped half way leaves no file, and a run
// removes what a killed run's copies left in the folders it copies into.
#include "export/AttachmentCopies.h"
#include "platform/FileCopy.h"
#include "tests/fixtures/FixtureStore.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>

namespace palvo {
namespace {

TEST(StoppedCopy, endsBeforeItsFirstPiece_leavingNoFile) {
    test::TempFolder folder;
    test::writeFile(folder.path() / "source.bin", std::string(3 << 20, 'x'));
    const std::atomic<bool> stop{true};

    const platform::FileCopyResult copy =
        platform::copyFile(test::utf8(folder.path() / "source.bin"),
                           test::utf8(folder.path() / "copy" / "copy.bin"), &stop);

    EXPECT_EQ(copy.failure, platform::FileCopyResult::Failure::stopped);
    EXPECT_EQ(test::folderSnapshot(folder.path() / "copy"), "");
}

#ifndef _WIN32
// A temporary name of a process that no longer runs, as a copy killed where the system has no
// unnamed files leaves it.
TEST(AttachmentCopies, removeWhatAKilledRunLeftInTheFolderTheyCopyInto) {
    test::TempFolder store;
    test::TempFolder output;
    test::writeFile(store.path() / "Downloaded" / "s1" / "a.txt", "vedlegg");
    const auto copies = output.path() / "Palvo-eksport" / "vedlegg" / "s1";
    test::writeFile(copies / ".palvo-999999999-1.tmp", "halv");
    {
        AttachmentCopies attachments(test::utf8(store.path()),
                                     test::utf8(output.path() / "Palvo-eksport"));
        attachments.linkFor("s1", "a.txt");
        attachments.finishPage();
    }

    EXPECT_EQ(test::folderSnapshot(copies), "a.txt\n7\nvedlegg\n");
}
#endif

} // namespace
} // namespace palvo
