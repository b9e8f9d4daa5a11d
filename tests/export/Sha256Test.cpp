#include "export/Sha256.h"

#include "export/Sha256Blocks.h"
#include "platform/Error.h"
#include "platform/FileSystem.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <random>
#include <vector>
#ifdef _WIN32
#include "platform/Utf16.h"

#include <windows.h>
#else
#include <cerrno>
#endif

namespace palvo {
namespace {

namespace fs = std::filesystem;

std::string digestOf(std::string_view bytes) {
    Sha256 hash;
    hash.update(bytes);
    return hexOf(hash.finish());
}

struct VectorCase {
    const char* name;
    std::string message;
    std::string digest;
};

class Sha256Vectors : public testing::TestWithParam<VectorCase> {};

// Fed whole, then on the same hash in pieces of odd sizes, short and long, that start and end
// anywhere in a block.
TEST_P(Sha256Vectors, givesTheKnownDigestHoweverTheMessageIsCut) {
    const std::string& message = GetParam().message;
    Sha256 hash;
    hash.update(message);
    EXPECT_EQ(hexOf(hash.finish()), GetParam().digest);

    const std::size_t pieces[] = {1, 3, 63, 65, 127, 4097, 13};
    for (std::size_t at = 0, next = 0; at < message.size(); at += pieces[next++ % 7])
        hash.update(std::string_view(message).substr(at, pieces[next % 7]));
    EXPECT_EQ(hexOf(hash.finish()), GetParam().digest);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Sha256Vectors,
    testing::Values(
        VectorCase{"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        VectorCase{"abc", "abc",
                   "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        VectorCase{"twoBlocksOf448Bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
                   "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        VectorCase{"aMillionA", std::string(1000000, 'a'),
                   "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        VectorCase{"longestWithTheLengthInTheSameBlock", std::string(55, 'a'),
                   "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        VectorCase{"oneWholeBlock", std::string(64, 'a'),
                   "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"}),
    test::caseName);

// Three pieces cut at every pair of points of a message of three blocks and a bit: every
// filling of a started block, and blocks taken whole from the middle of a piece.
TEST(Sha256, givesTheSameDigestWhereverTheMessageIsCut) {
    std::string message;
    for (int i = 0; i < 200; ++i)
        message += static_cast<char>((i * 37 + 11) % 256);
    std::vector<std::string> cutsWithAnotherDigest;
    for (std::size_t first = 0; first <= message.size(); ++first)
        for (std::size_t second = first; second <= message.size(); ++second) {
            Sha256 hash;
            hash.update(std::string_view(message).substr(0, first));
            hash.update(std::string_view(message).substr(first, second - first));
            hash.update(std::string_view(message).substr(second));
            if (hexOf(hash.finish()) !=
                "5e48d64839a8bff5e2471507af6a49f9990817df437857f4a2007df41266e1b5")
                cutsWithAnotherDigest.push_back(std::to_string(first) + "," +
                                                std::to_string(second));
        }
    EXPECT_EQ(cutsWithAnotherDigest, std::vector<std::string>{});
}

// The hash uses the SHA extensions where the CPU has them: they must leave every state exactly
// as the portable compression does, from any state and over runs of several blocks.
TEST(Sha256, extensionsAndPortableCompressionGiveTheSameState) {
    const sha256::Blocks extension = sha256::extensionBlocks();
    if (!extension)
        GTEST_SKIP() << "this CPU has no SHA extensions";
    std::mt19937 random(20261217);
    for (std::size_t blocks = 1; blocks <= 9; ++blocks)
        for (int run = 0; run < 20; ++run) {
            std::uint32_t portable[8];
            for (std::uint32_t& word : portable)
                word = static_cast<std::uint32_t>(random());
            std::uint32_t extended[8];
            std::copy(std::begin(portable), std::end(portable), extended);
            std::vector<unsigned char> data(64 * blocks);
            for (unsigned char& byte : data)
                byte = static_cast<unsigned char>(random());
            sha256::portableBlocks(portable, data.data(), blocks);
            extension(extended, data.data(), blocks);
            ASSERT_TRUE(std::equal(std::begin(portable), std::end(portable), extended))
                << blocks << " blocks, run " << run;
        }
}

std::string pseudoRandomBytes(std::size_t size) {
    std::mt19937 random(static_cast<unsigned>(size));
    std::string bytes(size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random());
    return bytes;
}

// Files are read in pieces of 1 MiB: an empty file, and one of several pieces and a short end.
TEST(Sha256, fileDigestIsTheDigestOfItsBytes) {
    const test::TempFolder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{3 << 20} + 17}) {
        const std::string bytes = pseudoRandomBytes(size);
        const std::string path = folder / "vedlegg \xC3\xB8.bin";
        test::writeFile(test::pathOf(path), bytes);
        EXPECT_EQ(sha256OfFile(path), digestOf(bytes)) << size << " bytes";
    }
}

#ifdef _WIN32
// The client keeps its store open for writing and may delete its files at any time; reading
// one must not need it to let go.
TEST(Sha256, readsAFileThatAnotherProgramHasOpenForWritingAndDeleting) {
    const test::TempFolder folder;
    const std::string path = folder / "PalvoKVX.db";
    test::writeFile(test::pathOf(path), "SQLite format 3");
    const HANDLE writer = ::CreateFileW(platform::systemPath(path).c_str(), GENERIC_WRITE | DELETE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(sha256OfFile(path), digestOf("SQLite format 3"));
    ::CloseHandle(writer);
}
#endif

// The system's text for an error code, as "Cannot read file" ends in it.
std::string reason(int code) {
    std::string text = platform::systemErrorText(code);
    while (!text.empty() && std::string_view(" .\r\n").find(text.back()) != std::string::npos)
        text.pop_back();
    return text;
}

std::string readError(const std::string& path) {
    try {
        sha256OfFile(path);
    } catch (const Error& error) {
        return error.what();
    }
    return "no error";
}

TEST(Sha256, fileThatCannotBeReadRaisesItsNameAndTheReason) {
    const test::TempFolder folder;
    const std::string missing = folder / "borte.bin";
#ifdef _WIN32
    const int missingCode = ERROR_FILE_NOT_FOUND;
    const int folderCode = ERROR_ACCESS_DENIED;
#else
    const int missingCode = ENOENT;
    const int folderCode = EISDIR;
#endif
    EXPECT_EQ(readError(missing), "Cannot read file \"" + missing + "\". " + reason(missingCode));
    EXPECT_EQ(readError(test::utf8(folder.path())),
              "Cannot read file \"" + test::utf8(folder.path()) + "\". " + reason(folderCode));
}

} // namespace
} // namespace palvo
