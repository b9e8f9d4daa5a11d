// palvo-export as a script sees it: exit status, standard output and standard error.
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;

struct Finished {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Starts the command with its output going to files in the folder.
pid_t start(const std::vector<std::string>& arguments, const fs::path& folder) {
    std::vector<std::string> all = {PALVO_EXPORT_COMMAND};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, (folder / "out").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, (folder / "err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = -1;
    posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return child;
}

Finished wait(pid_t child, const fs::path& folder) {
    int status = 0;
    ::waitpid(child, &status, 0);
    Finished finished;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    finished.out = readFile(folder / "out");
    finished.err = readFile(folder / "err");
    return finished;
}

Finished run(const std::vector<std::string>& arguments) {
    test::TempFolder streams;
    return wait(start(arguments, streams.path()), streams.path());
}

struct CommandFolders {
    test::TempFolder store;
    test::TempFolder output;
    std::string storeFile() const { return (store.path() / "PalvoKVX.db").string(); }
    std::string exportFolder() const { return (output.path() / "Palvo-eksport").string(); }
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
        run({"--store", folders.storeFile(), "--output", folders.output.path().string()});
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.out, "Samtaler: 2  Meldinger: 1  Filer: 1  Filer på server: 1\n");
    EXPECT_EQ(finished.err, "");
    EXPECT_TRUE(fs::is_regular_file(folders.exportFolder() + "/Kari  (1) .htm"));
    EXPECT_TRUE(fs::is_regular_file(folders.exportFolder() + "/(2) .htm"));
}

struct Failure {
    const char* name;
    std::string storeBytes; // empty: no store file at all
    std::string rows;
    int status;
    std::string error;
};

class ExportCommandFailure : public ::testing::TestWithParam<Failure> {};

TEST_P(ExportCommandFailure, printsTheErrorReportOfTheWindow) {
    CommandFolders folders;
    if (!GetParam().rows.empty())
        test::FixtureStore(folders.storeFile()).run(GetParam().rows);
    else if (!GetParam().storeBytes.empty())
        test::writeFile(folders.storeFile(), GetParam().storeBytes);
    const Finished finished = run(
        {"--store", folders.storeFile(), "--output", folders.output.path().string(), "--quiet"});
    EXPECT_EQ(finished.status, GetParam().status);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Stores, ExportCommandFailure,
    ::testing::Values(
        Failure{"missingStore", "", "", 1,
                "palvo-export: Exception raised with messageunable to open database file.\n"},
        Failure{"notADatabase", std::string(300, 'x'), "", 1,
                "palvo-export: Exception raised with messagefile is not a database.\n"},
        Failure{"badTimeStamp", "",
                "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
                "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                "Payload) VALUES ('1', 'abc', 0, 'x');",
                1, "palvo-export: 'abc' is not a valid integer value.\n"}),
    palvo::test::caseName);

TEST(ExportCommand, pageThatCannotBeCreatedIsReportedWithItsPath) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile())
        .run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    fs::create_directories(folders.exportFolder() + "/(1) .htm");
    const Finished finished =
        run({"--store", folders.storeFile(), "--output", folders.output.path().string()});
    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.err, "palvo-export: Cannot create file \"" + folders.exportFolder() +
                                "/(1) .htm\". Is a directory.\n");
}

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
        Arguments{"missingValue", {"--store"}, 2, "", "palvo-export: --store needs a value"}),
    palvo::test::caseName);

// Enough conversations that the signal arrives in the middle of the run.
const char* const manyConversations = R"sql(
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)
INSERT INTO ConversationEntities (ContactNumber) SELECT 'c' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload)
    SELECT 'c' || (i % 20000 + 1), 1709283600000 + i, i % 2, 'Melding ' || i FROM n;
)sql";

class ExportCommandSignal : public ::testing::TestWithParam<int> {};

TEST_P(ExportCommandSignal, stopsLeavingOnlyWholePages) {
    CommandFolders folders;
    test::FixtureStore(folders.storeFile()).run(manyConversations);
    test::TempFolder streams;
    const pid_t child =
        start({"--store", folders.storeFile(), "--output", folders.output.path().string()},
              streams.path());
    const auto pageWritten = [&folders] {
        std::error_code missing;
        for (const auto& entry : fs::directory_iterator(folders.exportFolder(), missing))
            if (entry.path().extension() == ".htm")
                return true;
        return false;
    };
    while (!pageWritten())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ::kill(child, GetParam());
    const Finished finished = wait(child, streams.path());

    EXPECT_EQ(finished.status, 128 + GetParam());
    std::size_t pages = 0;
    for (const auto& entry : fs::directory_iterator(folders.exportFolder())) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.substr(name.size() - 4), ".htm") << name;
        const std::string page = readFile(entry.path());
        EXPECT_EQ(page.substr(page.size() - 9), "</html>\r\n") << name;
        ++pages;
    }
    EXPECT_GT(pages, 0u);
    EXPECT_LT(pages, 20000u);
}

INSTANTIATE_TEST_SUITE_P(Signals, ExportCommandSignal, ::testing::Values(SIGINT, SIGTERM));

} // namespace
} // namespace palvo
