// The copy of one file: only a regular file is copied, a source that is none or is gone says
// so and leaves nothing at the target, and a sparse file's copy keeps its holes.
#include "platform/FileCopy.h"

#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using Failure = platform::FileCopyResult::Failure;

// make puts something at the source path, or leaves it empty, and failure is the reason copyFile
// must then give.
struct SourceCase {
    const char* name;
    std::function<void(const fs::path& source)> make;
    Failure failure;
};

// GoogleTest finds this by its name and prints the case's name instead of the bytes of the struct.
void PrintTo(const SourceCase& c, std::ostream* out) {
    *out << c.name;
}

class SourceNotCopied : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SourceNotCopied, saysWhyAndLeavesNothingAtTheTarget) {
    test::TempFolder folder;
    const fs::path source = folder.path() / "kilde" / "a.txt";
    // Makes only the parent folder, so a case whose make does nothing has no source.
    fs::create_directories(source.parent_path());
    GetParam().make(source);

    const platform::FileCopyResult copy =
        platform::copyFile(source.string(), (folder.path() / "kopi" / "a.txt").string());

    EXPECT_EQ(copy.failure, GetParam().failure);
    EXPECT_FALSE(copy.copied);
    // The target's folder did not exist before the call. Testing for the folder rather than the
    // file shows that not even that was made.
    EXPECT_FALSE(fs::exists(folder.path() / "kopi"));
}

// Reading a pipe without a writer can block and /dev/zero has no end, so these cases need the kind
// of the source to be settled before its bytes are read.
INSTANTIATE_TEST_SUITE_P(
    Sources, SourceNotCopied,
    ::testing::Values(
        SourceCase{"namedPipe",
                   [](const fs::path& source) { ASSERT_EQ(::mkfifo(source.c_str(), 0644), 0); },
                   Failure::notAFile},
        SourceCase{"device",
                   [](const fs::path& source) { fs::create_symlink("/dev/zero", source); },
                   Failure::notAFile},
        SourceCase{"folder", [](const fs::path& source) { fs::create_directory(source); },
                   Failure::notAFile},
        SourceCase{"gone", [](const fs::path&) {}, Failure::gone},
        SourceCase{"folderGoneAFileInItsPlace",
                   [](const fs::path& source) {
                       // With a file where the folder was, the system reports that a part of the
                       // path is not a folder rather than that the file is missing; both must
                       // count as gone.
                       fs::remove(source.parent_path());
                       test::writeFile(source.parent_path(), "fil");
                   },
                   Failure::gone}),
    test::caseName);

struct SparseCase {
    const char* name;
    std::vector<std::pair<off_t, std::string>> data; // the rest is holes
    // The whole length, holes included. It must not be less than the end of the last data, or
    // ftruncate would cut that off.
    off_t size;
};

void PrintTo(const SparseCase& c, std::ostream* out) {
    *out << c.name;
}

class SparseFileCopied : public ::testing::TestWithParam<SparseCase> {};

TEST_P(SparseFileCopied, withTheSameBytesAndItsHolesLeftHoles) {
    test::TempFolder folder;
    const fs::path source = folder.path() / "kilde.bin";
    const fs::path target = folder.path() / "kopi" / "kopi.bin";
    const int descriptor = ::open(source.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    // Writing beyond the end leaves a hole before the new bytes: "begin" at 0 and "end" at 32 MiB
    // leave nearly all between them unwritten.
    for (const auto& [at, bytes] : GetParam().data)
        ASSERT_EQ(::pwrite(descriptor, bytes.data(), bytes.size(), at),
                  static_cast<ssize_t>(bytes.size()));
    // Lengthens the file where it ends in a hole or is only a hole; in the other cases it already
    // has this size.
    ASSERT_EQ(::ftruncate(descriptor, GetParam().size), 0);
    ::close(descriptor);

    const platform::FileCopyResult copy = platform::copyFile(source.string(), target.string());

    EXPECT_EQ(copy.failure, Failure::none);
    EXPECT_TRUE(copy.copied);
    EXPECT_EQ(copy.bytes, static_cast<std::uint64_t>(GetParam().size));
    // Holes read as zeros, so this compares the content but cannot tell whether the holes were
    // kept.
    EXPECT_EQ(test::readFile(target), test::readFile(source));
    struct stat status;
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    // st_blocks counts the allocated space in units of 512 bytes. The smallest case is 12 MiB and
    // one byte long, so a copy with its zeros written out would far exceed the limit of 1 MiB. The
    // file system of the temporary folder must support holes.
    EXPECT_LT(status.st_blocks * 512, 1 << 20);
}

const off_t mebibytes = 1 << 20;

INSTANTIATE_TEST_SUITE_P(
    Layouts, SparseFileCopied,
    ::testing::Values(
        SparseCase{"holeBetweenData", {{0, "begin"}, {32 * mebibytes, "end"}}, 32 * mebibytes + 3},
        SparseCase{"holeAtTheStart", {{32 * mebibytes, "end"}}, 32 * mebibytes + 3},
        SparseCase{"holeAtTheEnd", {{0, "begin"}}, 32 * mebibytes},
        SparseCase{"onlyAHole", {}, 32 * mebibytes},
        SparseCase{"manyStretches",
                   {{0, "a"}, {4 * mebibytes, "b"}, {8 * mebibytes, "c"}, {12 * mebibytes, "d"}},
                   12 * mebibytes + 1}),
    test::caseName);

} // namespace
} // namespace palvo
