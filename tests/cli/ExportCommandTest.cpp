// palvo-export as a script sees it: exit status, standard output and standard error.
#include "platform/FileSystem.h"
#include "platform/PageEncoding.h"
#include "tests/cli/ChildProcess.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;
using test::withBlanksEncoded;

const char separator = platform::pathSeparator;

// The command as this build made it. A cross build names it by its path on the build machine,
// which Wine shows as drive Z:.
std::string exportCommand() {
    const std::string command = PALVO_EXPORT_COMMAND;
    return separator == '\\' && command.starts_with('/') ? "Z:" + command : command;
}

struct Finished {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

std::unique_ptr<test::ChildProcess> start(const std::vector<std::string>& arguments,
                                          const fs::path& folder) {
    return std::make_unique<test::ChildProcess>(exportCommand(), arguments, folder);
}

Finished wait(test::ChildProcess& child, const fs::path& folder) {
    Finished finished;
    finished.status = child.wait();
    finished.out = readFile(folder / "out");
    finished.err = readFile(folder / "err");
    return finished;
}

Finished run(const std::vector<std::string>& arguments) {
    test::TempFolder streams;
    return wait(*start(arguments, streams.path()), streams.path());
}

// The system's text for an error code, as the error messages end in it.
std::string reason(int code) {
    std::string text = platform::systemErrorText(code);
    while (!text.empty() && std::string_view(" .\r\n").find(text.back()) != std::string::npos)
        text.pop_back();
    return text;
}

struct CommandFolders {
    test::TempFolder store;
    test::TempFolder output;
    std::string storeFile() const { return store / "PalvoKVX.db"; }
    std::string exportFolder() const { return output / "Palvo-eksport"; }
};

TEST(ExportCommand, writesPagesAndPrintsTheTotals) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile())
        .run("INSERT INTO ConversationEntities (ContactNumber, ContactFirstName) VALUES ('1', "
             "'Kari'), ('2', NULL);"
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
             "FileName, ServerId) VALUES"
             "('1', 1709283600000, 0, 'Hei', NULL, NULL), ('1', 1709283660000, 1, 'fil', 'a.pdf', "
             "'s1');");
    const Finished finished =
        run({"--store", folders.storeFile(), "--output", test::utf8(folders.output.path())});
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "Samtaler: 2  Meldinger: 1  Filer: 1  Filer på server: 1\n");
    EXPECT_EQ(finished.err, "");
    EXPECT_TRUE(fs::is_regular_file(test::pathOf(folders.exportFolder()) / "Kari  (1) .htm"));
    EXPECT_TRUE(fs::is_regular_file(test::pathOf(folders.exportFolder()) / "(2) .htm"));
}

// The store's folder as palvo-export makes it absolute must keep its letters: an attachment
// beside a store in "Dalmund Ærø" is found and counted as downloaded.
TEST(ExportCommand, storeInAFolderBeyondAsciiFindsItsAttachments) {
    CommandFolders folders;
    const fs::path storeFolder = folders.store.path() / test::pathOf("Dalmund \xC3\x86r\xC3\xB8");
    fs::create_directories(storeFolder);
    const std::string storeFile = test::utf8(storeFolder / "PalvoKVX.db");
    test::FixtureStore(storeFolder / "PalvoKVX.db")
        .run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
             "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'a.pdf', 's1');");
    test::writeFile(storeFolder / "Downloaded" / "s1" / "a.pdf", "%PDF");
    const Finished finished =
        run({"--store", storeFile, "--output", test::utf8(folders.output.path())});
    EXPECT_EQ(finished.status, 0) << finished.err;
    EXPECT_EQ(finished.out, "Samtaler: 1  Meldinger: 0  Filer: 1  Filer på server: 0\n");
    const std::string page = readFile(test::pathOf(folders.exportFolder()) / "(1) .htm");
    std::string link; // in the page encoding, as the page holds it, a blank percent-encoded
    platform::appendInPageEncoding(link, withBlanksEncoded(test::utf8(storeFolder)) + separator +
                                             "Downloaded");
    EXPECT_NE(page.find(link), std::string::npos);
}

struct Failure {
    const char* name;
    std::string storeBytes; // empty: no store file at all
    std::string rows;
    std::string error; // "{store}" stands for the store file as given
};

class ExportCommandFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ExportCommandFailure, endsWithItsMessageAndStatusOne) {
    CommandFolders folders;
    if (!GetParam().rows.empty())
        test::FixtureStore(folders.storeFile()).run(GetParam().rows);
    else if (!GetParam().storeBytes.empty())
        test::writeFile(folders.storeFile(), GetParam().storeBytes);
    const Finished finished = run(
        {"--store", folders.storeFile(), "--output", test::utf8(folders.output.path()), "--quiet"});
    std::string error = GetParam().error;
    if (const auto at = error.find("{store}"); at != std::string::npos)
        error.replace(at, 7, folders.storeFile());
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, error);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, ExportCommandFailure,
    ::testing::Values(
        Failure{"missingStore", "", "",
                "palvo-export: cannot open the store \"{store}\": unable to open database "
                "file\n"},
        Failure{"notADatabase", std::string(300, 'x'), "",
                "palvo-export: cannot open the store \"{store}\": file is not a database\n"},
        // An error of the run is worded as the window's error report words it.
        Failure{"badTimeStamp", "",
                "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
                "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                "Payload) VALUES ('1', 'abc', 0, 'x');",
                "palvo-export: 'abc' is not a valid integer value.\n"}),
    palvo::test::caseName);

#ifndef _WIN32
// Without --store the command reads the store where the window finds it, and names both places
// it looked at when neither holds one. POSIX: the places come from the environment here.
TEST(ExportCommand, withoutAStoreGivenReadsTheWindowsStoreOrNamesBothPlaces) {
    test::TempFolder user;
    const std::string appData = user / "appdata";
    const std::string home = user / "home";
    ASSERT_EQ(::setenv("APPDATA", appData.c_str(), 1), 0);
    ASSERT_EQ(::setenv("HOMEPATH", home.c_str(), 1), 0);
    const std::string inAppData = appData + "/Dalmund/Palvo KVX/PalvoKVX.db";
    const std::string inHome = home + "/Dalmund/Palvo KVX/PalvoKVX.db";
    // A folder of the store's name is no store.
    fs::create_directories(inAppData);
    const std::vector<std::string> arguments = {"--output", user / "output", "--quiet"};

    const Finished none = run(arguments);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(none.err, "palvo-export: found no store at \"" + inAppData + "\" or \"" + inHome +
                            "\"; name one with --store FILE\n");

    fs::create_directories(home + "/Dalmund/Palvo KVX");
    test::FixtureStore(inHome).run(
        "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const Finished found = run(arguments);
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_EQ(found.out, "Samtaler: 1  Meldinger: 0  Filer: 0  Filer på server: 0\n");

    // A store that fails to open is named as it was found.
    test::writeFile(inHome, std::string(300, 'x'));
    const Finished broken = run(arguments);
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err,
              "palvo-export: cannot open the store \"" + inHome + "\": file is not a database\n");
    ::unsetenv("APPDATA");
    ::unsetenv("HOMEPATH");
}
#endif

TEST(ExportCommand, pageThatCannotBeCreatedIsReportedWithItsPath) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile())
        .run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    fs::create_directories(test::pathOf(folders.exportFolder()) / "(1) .htm");
    const Finished finished =
        run({"--store", folders.storeFile(), "--output", test::utf8(folders.output.path())});
    EXPECT_EQ(finished.status, 1);
#ifdef _WIN32
    const int folderInTheWay = 5; // ERROR_ACCESS_DENIED
#else
    const int folderInTheWay = EISDIR;
#endif
    EXPECT_EQ(finished.err, "palvo-export: Cannot create file \"" + folders.exportFolder() +
                                separator + "(1) .htm\". " + reason(folderInTheWay) + ".\n");
}

// Two conversations with a downloaded attachment each; the second is large.
const char* const twoAttachments =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');"
    "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
    "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'liten.txt', 's1'),"
    "('2', 1709283660000, 1, 'f', 'stor.bin', 's2');";

TEST(ExportCommand, withAttachmentsReportsTheCopiesOnStandardError) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(twoAttachments);
    test::writeFile(folders.store.path() / "Downloaded" / "s1" / "liten.txt", "liten");
    test::writeFile(folders.store.path() / "Downloaded" / "s2" / "stor.bin", "stor fil");
    const std::vector<std::string> arguments = {"--store",
                                                folders.storeFile(),
                                                "--output",
                                                test::utf8(folders.output.path()),
                                                "--with-attachments",
                                                "--index"};
    const Finished first = run(arguments);
    const Finished second = run(arguments);

    for (const Finished& finished : {first, second}) {
        EXPECT_EQ(finished.status, 0);
        EXPECT_EQ(finished.out, "Samtaler: 2  Meldinger: 0  Filer: 2  Filer på server: 0\n");
    }
    EXPECT_EQ(first.err, "Vedlegg kopiert: 2 (13 byte)  Allerede oppdatert: 0  Ikke kopiert: 0\n");
    EXPECT_EQ(second.err, "Vedlegg kopiert: 0 (0 byte)  Allerede oppdatert: 2  Ikke kopiert: 0\n");
    EXPECT_TRUE(fs::is_regular_file(test::pathOf(folders.exportFolder()) / "index.htm"));
    EXPECT_EQ(readFile(test::pathOf(folders.exportFolder()) / "vedlegg" / "s2" / "stor.bin"),
              "stor fil");
}

// The archive goes beside the classic pages, never in their place; a conversation named by a
// number the store does not have ends the command before anything is written.
TEST(ExportCommand, archiveOfTheChosenConversationsOnly) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(twoAttachments);
    test::writeFile(folders.store.path() / "Downloaded" / "s1" / "liten.txt", "liten");
    test::writeFile(folders.store.path() / "Downloaded" / "s2" / "stor.bin", "stor fil");
    const std::string output = test::utf8(folders.output.path());

    const Finished unknown = run({"--store", folders.storeFile(), "--output", output, "--archive",
                                  "--conversation", "1", "--conversation", "9"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "palvo-export: no conversation has the contact number \"9\"\n");
    EXPECT_TRUE(fs::is_empty(folders.output.path()));

    const Finished chosen = run(
        {"--store", folders.storeFile(), "--output", output, "--archive", "--conversation", "1"});
    EXPECT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(chosen.out, "Samtaler: 1  Meldinger: 0  Filer: 1  Filer på server: 0\n");
    EXPECT_EQ(chosen.err, "Nye i arkivet: 1  Beholdt, ikke lenger i meldingslageret: 0\n"
                          "Vedlegg kopiert: 1 (5 byte)  Allerede oppdatert: 0  Ikke kopiert: 0\n");
    const fs::path archive = folders.output.path() / "Palvo-arkiv";
    // A conversation's folder is named as the system takes a folder: "(1)_" on Windows.
    const fs::path conversations = archive / "samtaler";
    EXPECT_FALSE(fs::exists(folders.output.path() / "Palvo-eksport"));
    EXPECT_TRUE(
        fs::is_regular_file(conversations / platform::creatableFileName("(1) ") / "del-1.htm"));
    EXPECT_FALSE(fs::exists(conversations / platform::creatableFileName("(2) ")));
    EXPECT_EQ(readFile(archive / "vedlegg" / "s1" / "liten.txt"), "liten");
    EXPECT_FALSE(fs::exists(archive / "vedlegg" / "s2"));
}

#ifndef _WIN32
// A full disk as the command sees it: a file size limit that the first page and its copy fit
// under and the second copy does not. The second page shows the file as not copied, and the
// command names it at the end.
TEST(ExportCommand, copyThatFailsIsNamedAtTheEndAndTheRunGoesOn) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(twoAttachments);
    test::writeFile(folders.store.path() / "Downloaded" / "s1" / "liten.txt", "liten");
    test::writeFile(folders.store.path() / "Downloaded" / "s2" / "stor.bin",
                    std::string(2 << 20, 's'));
    test::TempFolder streams;
    rlimit previous{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    rlimit small = previous;
    small.rlim_cur = 512 * 1024;
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto child = start({"--store", folders.storeFile(), "--output",
                              test::utf8(folders.output.path()), "--with-attachments"},
                             streams.path());
    ::setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, previousHandler);
    const Finished finished = wait(*child, streams.path());

    const fs::path exportFolder = test::pathOf(folders.exportFolder());
    EXPECT_EQ(finished.status, 3);
    EXPECT_EQ(finished.out, "Samtaler: 2  Meldinger: 0  Filer: 2  Filer på server: 0\n");
    EXPECT_EQ(finished.err, "Vedlegg kopiert: 1 (5 byte)  Allerede oppdatert: 0  Ikke kopiert: 1\n"
                            "palvo-export: not copied: \"" +
                                test::utf8(folders.store.path()) +
                                "/Downloaded/s2/stor.bin\" to \"" + folders.exportFolder() +
                                "/vedlegg/s2/stor.bin\": " + reason(EFBIG) + "\n");
    EXPECT_TRUE(fs::is_regular_file(exportFolder / "(1) .htm"));
    EXPECT_NE(readFile(exportFolder / "(2) .htm")
                  .find("\r\n<li>stor.bin (Ikke kopiert: skrivefeil)</li>\r\n"),
              std::string::npos);
    EXPECT_EQ(test::folderSnapshot(exportFolder / "vedlegg"),
              "s1\n5\n<dir>\ns1/liten.txt\n5\nliten\ns2\n5\n<dir>\n");
}
#endif

struct Arguments {
    const char* name;
    std::vector<std::string> arguments;
    int status;
    std::string out; // "" or the first line
    std::string err; // "" or the first line
};

class ExportCommandArguments : public ::testing::TestWithParam<Arguments> {};

TEST_P(ExportCommandArguments, exitWithStatusAndText) {
    const Finished finished = run(GetParam().arguments);
    EXPECT_EQ(finished.status, GetParam().status);
    EXPECT_EQ(finished.out.substr(0, finished.out.find('\n')), GetParam().out);
    EXPECT_EQ(finished.err.substr(0, finished.err.find('\n')), GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ExportCommandArguments,
    ::testing::Values(
        Arguments{"version", {"--version"}, 0, "palvo-export 1.0.0 (20)", ""},
        Arguments{"help", {"--help"}, 0, "NAME", ""},
        Arguments{"unknown", {"--colour"}, 2, "", "palvo-export: unknown argument '--colour'"},
        Arguments{"missingValue", {"--store"}, 2, "", "palvo-export: --store needs a value"},
        Arguments{"archiveOptionWithoutArchive",
                  {"--utc"},
                  2,
                  "",
                  "palvo-export: --utc is only taken with --archive"}),
    palvo::test::caseName);

// Enough conversations that the signal arrives in the middle of the run.
const char* const manyConversations = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO ConversationEntities (ContactNumber) SELECT 'c' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload)
    SELECT 'c' || (i % 20000 + 1), 1709283600000 + i, i % 2, 'Melding ' || i FROM n;
)sql";

// Signals are POSIX. On Windows Ctrl-C and Ctrl-Break reach only processes of a console, and
// Wine has a console to deliver them to only under a pseudo-terminal: ctrl-c-under-wine.sh
// tests the Windows build's stop that way.
#ifndef _WIN32
class ExportCommandSignal : public ::testing::TestWithParam<int> {};

// A stop says how many pages it leaves, every one whole.
TEST_P(ExportCommandSignal, stopsLeavingOnlyWholePagesAndSaysHowMany) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(manyConversations);
    test::TempFolder streams;
    const auto child =
        start({"--store", folders.storeFile(), "--output", test::utf8(folders.output.path())},
              streams.path());
    const auto pageWritten = [&folders] {
        std::error_code missing;
        for (const auto& entry :
             fs::directory_iterator(test::pathOf(folders.exportFolder()), missing))
            if (entry.path().extension() == ".htm")
                return true;
        return false;
    };
    while (!pageWritten())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    child->signal(GetParam());
    const Finished finished = wait(*child, streams.path());

    EXPECT_EQ(finished.status, 128 + GetParam());
    std::size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(test::pathOf(folders.exportFolder()))) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.substr(name.size() - 4), ".htm") << name;
        const std::string page = readFile(entry.path());
        EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n") << name;
        ++pages;
    }
    EXPECT_GT(pages, 0u);
    EXPECT_LT(pages, 20000u);
    EXPECT_EQ(finished.err, "palvo-export: stopped after " + std::to_string(pages) +
                                (pages == 1 ? " page\n" : " pages\n"));
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportCommandSignal, ::testing::Values(SIGINT, SIGTERM));

// A stop request from the moment the store is open: the engine's step in progress (the first
// pass over the messages) is interrupted, and that is a stop, not an error to report.
TEST(ExportCommandSignal, duringTheFirstPassStopsAfterNoPage) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(R"sql(
INSERT INTO ConversationEntities (ContactNumber) VALUES ('c');
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000)
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload)
    SELECT 'c', 1709283600000 + i, i % 2, 'Melding ' || i FROM n;
)sql");
    test::TempFolder streams;
    const auto child =
        start({"--store", folders.storeFile(), "--output", test::utf8(folders.output.path())},
              streams.path());
    while (!child->holdsOpen(fs::canonical(test::pathOf(folders.storeFile()))))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    child->signal(SIGTERM);
    const Finished finished = wait(*child, streams.path());

    EXPECT_EQ(finished.status, 143);
    EXPECT_EQ(finished.err, "palvo-export: stopped after 0 pages\n");
    EXPECT_FALSE(fs::exists(test::pathOf(folders.exportFolder())));
}
#endif

} // namespace
} // namespace palvo
