// palvo-export on hostile stores and output folders, as a script sees it: the exit status, the
// exact message, which pages exist and that each is whole, no temporary file left, and the
// store's folder byte for byte as it was.
#include "archive/RecordFiles.h"
#include "export/Sha256.h"
#include "tests/fixtures/CaseName.h"
#include "tests/fixtures/FixtureStore.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::readFile;

struct Folders {
    test::TempFolder store;
    test::TempFolder output;
    test::TempFolder streams;
    fs::path storeFile() const { return store.path() / "PalvoKVX.db"; }
    fs::path exportFolder() const { return output.path() / "Palvo-eksport"; }
};

struct Limits {
    rlim_t fileSize = RLIM_INFINITY;
    // Root writes into any folder, so a refusal is tried by a user of no rights.
    bool unprivileged = false;
    // A file name: a file of this name is moved away while the command opens it.
    const char* vanishing = nullptr;
};

// Starts palvo-export on the folders, its output going to files. A file-size limit is set in
// the child alone; the command ignores SIGXFSZ itself, so the limit shows as a failed write.
pid_t start(const Folders& folders, Limits limits = {},
            const std::vector<std::string>& options = {}) {
    std::vector<std::string> arguments = {PALVO_EXPORT_COMMAND,           "--store",
                                          folders.storeFile().string(),   "--output",
                                          folders.output.path().string(), "--quiet"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string out = (folders.streams.path() / "out").string();
    const std::string err = (folders.streams.path() / "err").string();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        if (limits.fileSize != RLIM_INFINITY) {
            const rlimit limit{limits.fileSize, limits.fileSize};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        if (limits.vanishing) {
            ::setenv("LD_PRELOAD", PALVO_VANISHING_FILE, 1);
            ::setenv("PALVO_VANISHING", limits.vanishing, 1);
            // A sanitizer's runtime wants to be loaded first; it works as well second.
            const char* sanitizer = std::getenv("ASAN_OPTIONS");
            ::setenv(
                "ASAN_OPTIONS",
                (std::string(sanitizer ? sanitizer : "") + ":verify_asan_link_order=0").c_str(), 1);
        }
        if (limits.unprivileged && ::geteuid() == 0 &&
            (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(126);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

struct Finished {
    int status = -1; // exit status, or 128 + signal; -1 when it did not end in time
    std::string out;
    std::string err;
};

// Waits at most a minute: an export that hangs is killed and shows as status -1.
Finished finish(pid_t child, const Folders& folders) {
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return {-1, "", "did not end within a minute"};
        }
        std::this_thread::sleep_for(5ms);
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            readFile(folders.streams.path() / "out"), readFile(folders.streams.path() / "err")};
}

// The names in the export folder but for the folder of the copies. Each must be a whole page: a
// page file that ends with the page's last line, or (tolerated only where a case says so) a
// temporary page file.
std::set<std::string> pagesIn(const Folders& folders, bool temporaryFilesAllowed = false) {
    std::set<std::string> names;
    std::error_code none;
    for (const auto& entry : fs::directory_iterator(folders.exportFolder(), none)) {
        const std::string name = entry.path().filename().string();
        if (name == "vedlegg" && entry.is_directory())
            continue; // the copies, which a case looks at itself
        if (temporaryFilesAllowed && name.starts_with(".palvo-") && name.ends_with(".tmp"))
            continue;
        EXPECT_TRUE(name.ends_with(".htm")) << "left behind: " << name;
        EXPECT_TRUE(readFile(entry.path()).ends_with("</html>\r\n")) << "not whole: " << name;
        names.insert(name);
    }
    return names;
}

const char* const threeConversations =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2'), ('3');";

// 300 messages, a hundred for each of the three conversations.
const char* const threeHundredMessages =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
    "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) "
    "SELECT 1 + i % 3, 1709283600000 + i, i % 2, 'Melding ' || i FROM n;";

void writeStore(const Folders& folders, const std::string& rows) {
    test::FixtureStore(folders.storeFile()).run(rows);
}

// A client killed in the middle of a write transaction leaves a hot journal beside the store:
// the journal holds the pages as they were, the store some pages already changed (the cache is
// too small for the transaction, so the engine writes changed pages before the commit).
void leaveHotJournal(const Folders& folders) {
    writeStore(folders, std::string(threeConversations) +
                            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                            "WHERE i < 3000) INSERT INTO MessageEntities (ContactNumber, "
                            "TimeStampUnixTime, Direction, Payload) SELECT 1 + i % 3, "
                            "1709283600000 + i, i % 2, 'Melding ' || i FROM n;");
    const std::string before = readFile(folders.storeFile());
    const pid_t client = ::fork();
    if (client == 0) {
        test::FixtureStore store(folders.storeFile());
        store.run("PRAGMA cache_size = 2; BEGIN; UPDATE MessageEntities SET Payload = Payload || "
                  "' endret';");
        ::_exit(0); // the transaction is neither committed nor rolled back
    }
    int status = 0;
    ::waitpid(client, &status, 0);
    // Hot: the journal's header is complete (the engine writes it in full only before it
    // changes the store), and the store differs from its committed state.
    const std::string journal = readFile(folders.store.path() / "PalvoKVX.db-journal");
    ASSERT_TRUE(journal.size() > 8 && journal[0] != 0);
    ASSERT_NE(readFile(folders.storeFile()), before);
}

// One conversation with one attachment, downloaded where a case puts its file.
const char* const oneAttachment =
    "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');"
    "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
    "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'a.txt', 's1');";

// Two conversations with a downloaded attachment each: the first's file is whatever a case puts
// in its place, the second's an ordinary file.
void withOddAttachment(const Folders& folders, const std::function<void(const fs::path&)>& put) {
    writeStore(folders,
               "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');"
               "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
               "FileName, ServerId) VALUES ('1', 1709283600000, 0, 'f', 'a.txt', 's1'), "
               "('2', 1709283660000, 1, 'f', 'b.txt', 's2');");
    const fs::path downloaded = folders.store.path() / "Downloaded";
    test::writeFile(downloaded / "s2" / "b.txt", "b");
    fs::create_directories(downloaded / "s1");
    put(downloaded / "s1" / "a.txt");
}

void withPipeAttachment(const Folders& folders) {
    withOddAttachment(folders,
                      [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); });
}

std::vector<std::string> entryLinesOf(const fs::path& page) {
    std::vector<std::string> entries;
    const std::string bytes = readFile(page);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t end = bytes.find("\r\n", at);
        const std::string line = bytes.substr(at, end - at);
        if (line.starts_with("<li>") || line.starts_with("<p class=\"melding"))
            entries.push_back(line);
        at = end == std::string::npos ? bytes.size() : end + 2;
    }
    return entries;
}

// The first page shows its attachment as the line given; the second links its copy, made as
// ever, and no copy of the first's file is there.
std::function<void(const Folders&)> firstEntryIs(std::string line) {
    return [line](const Folders& folders) {
        EXPECT_EQ(entryLinesOf(folders.exportFolder() / "(1) .htm"),
                  std::vector<std::string>{line});
        EXPECT_EQ(entryLinesOf(folders.exportFolder() / "(2) .htm"),
                  std::vector<std::string>{"<li><a href=\"vedlegg/s2/b.txt\">b.txt</a></li>"});
        EXPECT_EQ(test::folderSnapshot(folders.exportFolder() / "vedlegg"),
                  "s2\n5\n<dir>\ns2/b.txt\n1\nb\n");
    };
}

const std::string totalsOfTwoAttachments =
    "Samtaler: 2  Meldinger: 0  Filer: 2  Filer på server: 0\n";
const std::string oneCopyMadeOneNot =
    "Vedlegg kopiert: 1 (1 byte)  Allerede oppdatert: 0  Ikke kopiert: 1\n";
const std::string firstNotARegularFile =
    oneCopyMadeOneNot + "palvo-export: not copied: \"{downloaded}/s1/a.txt\": not a regular file\n";
const std::set<std::string> twoPagesAndTheIndex = {"(1) .htm", "(2) .htm", "index.htm"};
const std::vector<std::string> handingOver = {"--with-attachments", "--index"};

// A file of 16 MiB that is a hole but for a few bytes at either end.
void writeSparse(const fs::path& file) {
    const int descriptor = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::pwrite(descriptor, "begin", 5, 0), 5);
    ASSERT_EQ(::pwrite(descriptor, "end", 3, 16 << 20), 3);
    ::close(descriptor);
}

// What the engine's refusal to write means, the line after it.
const std::string storeNeedsWriting =
    "palvo-export: the store can be read only after a write to it (a hot journal to roll back, "
    "or a WAL store in a folder without write access), and the export never writes to it; open "
    "it once in Palvo KVX, or copy its folder somewhere writable and export from the copy\n";

const std::string totalsOfThreeHundred =
    "Samtaler: 3  Meldinger: 300  Filer: 0  Filer på server: 0\n";
const std::set<std::string> threePages = {"(1) .htm", "(2) .htm", "(3) .htm"};

struct HostileCase {
    const char* name;
    std::function<void(const Folders&)> prepare;
    Limits limits;
    int status;
    std::string out;
    // "{store}" and "{output}" stand for the store file and the output folder as the command
    // was given them
    std::string err;
    std::set<std::string> pages;
    std::vector<std::string> options = {};
    std::function<void(const Folders&)> check = {}; // what the output must hold beyond that
};

std::string withStore(std::string text, const Folders& folders) {
    for (const auto& [mark, path] :
         {std::pair{"{store}", folders.storeFile().string()},
          std::pair{"{output}", folders.output.path().string()},
          std::pair{"{downloaded}", (folders.store.path() / "Downloaded").string()}})
        if (const auto at = text.find(mark); at != std::string::npos)
            text.replace(at, std::string_view(mark).size(), path);
    return text;
}

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

class HostileStore : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostileStore, endsAsStated_leavingWholePagesAndTheStoreFolderAsItWas) {
    const HostileCase& c = GetParam();
    Folders folders;
    c.prepare(folders);
    const std::string storeBefore = test::folderSnapshot(folders.store.path());

    const Finished finished = finish(start(folders, c.limits, c.options), folders);
    EXPECT_EQ(finished.status, c.status);
    EXPECT_EQ(finished.out, c.out);
    EXPECT_EQ(finished.err, withStore(c.err, folders));
    EXPECT_EQ(pagesIn(folders), c.pages);
    EXPECT_EQ(test::folderSnapshot(folders.store.path()), storeBefore);
    if (c.check)
        c.check(folders);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileStore,
    ::testing::Values(
        HostileCase{"viewNamedMessageEntities",
                    [](const Folders& folders) {
                        writeStore(folders, std::string(threeConversations) + threeHundredMessages +
                                                "ALTER TABLE MessageEntities RENAME TO Messages; "
                                                "CREATE VIEW MessageEntities AS SELECT * FROM "
                                                "Messages;");
                    },
                    {},
                    0,
                    totalsOfThreeHundred,
                    "",
                    threePages},
        HostileCase{"damagedIndex",
                    [](const Folders& folders) {
                        writeStore(folders, std::string(threeConversations) + threeHundredMessages);
                        test::hideFromIndex(
                            folders.storeFile(), "MessageEntities_Contact",
                            "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, "
                            "Direction, Payload) VALUES ('2', 1, 0, 'a'), ('2', 2, 1, 'b');");
                    },
                    {},
                    0,
                    "Samtaler: 3  Meldinger: 302  Filer: 0  Filer på server: 0\n",
                    "",
                    threePages},
        HostileCase{"malformedByteInOneContactNumber",
                    [](const Folders& folders) {
                        writeStore(folders, std::string(threeConversations) + threeHundredMessages +
                                                "UPDATE MessageEntities SET ContactNumber = "
                                                "CAST(X'33FF' AS TEXT) WHERE rowid = 3;");
                    },
                    {},
                    0,
                    "Samtaler: 3  Meldinger: 299  Filer: 0  Filer på server: 0\n",
                    "",
                    threePages},
        HostileCase{"emptyFile",
                    [](const Folders& folders) { test::writeFile(folders.storeFile(), ""); },
                    {},
                    1,
                    "",
                    "palvo-export: no such table: ConversationEntities.\n",
                    {}},
        HostileCase{"folder",
                    [](const Folders& folders) { fs::create_directory(folders.storeFile()); },
                    {},
                    1,
                    "",
                    "palvo-export: cannot open the store \"{store}\": unable to open database "
                    "file\n",
                    {}},
        HostileCase{"fifo",
                    [](const Folders& folders) {
                        ASSERT_EQ(::mkfifo(folders.storeFile().c_str(), 0600), 0);
                    },
                    {},
                    1,
                    "",
                    "palvo-export: cannot open the store \"{store}\": unable to open database "
                    "file\n",
                    {}},
        // Rolling the journal back would write to the client's store: the export refuses.
        HostileCase{"hotJournal",
                    leaveHotJournal,
                    {},
                    1,
                    "",
                    "palvo-export: cannot open the store \"{store}\": attempt to write a "
                    "readonly database\n" +
                        storeNeedsWriting,
                    {}},
        // The reader of a WAL store makes the store's shared-memory file beside it.
        HostileCase{"walStoreInAReadOnlyFolder",
                    [](const Folders& folders) {
                        writeStore(folders,
                                   std::string("PRAGMA journal_mode = WAL;") + threeConversations);
                        fs::permissions(folders.store.path(), fs::perms(0555));
                    },
                    {.unprivileged = true},
                    1,
                    "",
                    "palvo-export: cannot open the store \"{store}\": attempt to write a "
                    "readonly database\n" +
                        storeNeedsWriting,
                    {}},
        // The folders that a copy and a page need cannot be made: the copy fails, and the page
        // ends the run with the refusal as the reason.
        HostileCase{"readOnlyOutputFolderForACopy",
                    [](const Folders& folders) {
                        writeStore(folders, oneAttachment);
                        test::writeFile(folders.store.path() / "Downloaded" / "s1" / "a.txt", "a");
                        fs::permissions(folders.output.path(), fs::perms(0555));
                    },
                    {.unprivileged = true},
                    1,
                    "",
                    "palvo-export: Cannot create file \"{output}/Palvo-eksport/(1) .htm\". "
                    "Permission denied.\n",
                    {},
                    {"--with-attachments"}},
        HostileCase{"readOnlyOutputFolderForAPage",
                    [](const Folders& folders) {
                        writeStore(folders, oneAttachment);
                        fs::permissions(folders.output.path(), fs::perms(0555));
                    },
                    {.unprivileged = true},
                    1,
                    "",
                    "palvo-export: Cannot create file \"{output}/Palvo-eksport/(1) .htm\". "
                    "Permission denied.\n",
                    {}},
        HostileCase{"readOnlyOutputFolderForTheArchive",
                    [](const Folders& folders) {
                        writeStore(folders, oneAttachment);
                        fs::permissions(folders.output.path(), fs::perms(0555));
                    },
                    {.unprivileged = true},
                    1,
                    "",
                    "palvo-export: Cannot create file "
                    "\"{output}/Palvo-arkiv/OPPDATERING-IKKE-FULLFORT.txt\". Permission denied.\n",
                    {},
                    {"--archive"}},
        // One odd file in a hand-over: its page shows it as not copied and why, the command
        // names it at the end, and every later page, copy and the overview are made.
        HostileCase{"fifoInPlaceOfAnAttachment",
                    withPipeAttachment,
                    {},
                    3,
                    totalsOfTwoAttachments,
                    firstNotARegularFile,
                    twoPagesAndTheIndex,
                    handingOver,
                    firstEntryIs("<li>a.txt (Ikke kopiert: ikke en vanlig fil)</li>")},
        HostileCase{"deviceInPlaceOfAnAttachment",
                    [](const Folders& folders) {
                        withOddAttachment(folders, [](const fs::path& file) {
                            fs::create_symlink("/dev/zero", file);
                        });
                    },
                    {},
                    3,
                    totalsOfTwoAttachments,
                    firstNotARegularFile,
                    twoPagesAndTheIndex,
                    handingOver,
                    firstEntryIs("<li>a.txt (Ikke kopiert: ikke en vanlig fil)</li>")},
        HostileCase{"unreadableAttachment",
                    [](const Folders& folders) {
                        withOddAttachment(folders, [](const fs::path& file) {
                            test::writeFile(file, "a");
                            fs::permissions(file, fs::perms::none);
                        });
                        fs::permissions(folders.output.path(), fs::perms::all);
                    },
                    {.unprivileged = true},
                    3,
                    totalsOfTwoAttachments,
                    oneCopyMadeOneNot +
                        "palvo-export: not copied: \"{downloaded}/s1/a.txt\": Permission denied\n",
                    twoPagesAndTheIndex,
                    handingOver,
                    firstEntryIs("<li>a.txt (Ikke kopiert: ingen lesetilgang)</li>")},
        // Moved away after the export found it and before its copy: the file is on the server
        // now, as the page says; nothing failed.
        HostileCase{"attachmentMovedAwayBeforeItsCopy",
                    [](const Folders& folders) {
                        withOddAttachment(folders,
                                          [](const fs::path& file) { test::writeFile(file, "a"); });
                    },
                    {.vanishing = "a.txt"},
                    0,
                    "Samtaler: 2  Meldinger: 0  Filer: 2  Filer på server: 1\n",
                    "Vedlegg kopiert: 1 (1 byte)  Allerede oppdatert: 0  Ikke kopiert: 0\n",
                    twoPagesAndTheIndex,
                    handingOver,
                    firstEntryIs("<li>a.txt (P&aring; server)</li>")},
        HostileCase{"sparseAttachment",
                    [](const Folders& folders) { withOddAttachment(folders, writeSparse); },
                    {},
                    0,
                    totalsOfTwoAttachments,
                    "Vedlegg kopiert: 2 (16777220 byte)  Allerede oppdatert: 0  Ikke kopiert: 0\n",
                    twoPagesAndTheIndex,
                    handingOver,
                    [](const Folders& folders) {
                        const fs::path copy = folders.exportFolder() / "vedlegg" / "s1" / "a.txt";
                        EXPECT_EQ(readFile(copy),
                                  readFile(folders.store.path() / "Downloaded" / "s1" / "a.txt"));
                        struct stat status;
                        ASSERT_EQ(::stat(copy.c_str(), &status), 0);
                        EXPECT_LT(status.st_blocks * 512, 1 << 20);
                    }},
        // The archive shows the file as not copied under the entry's own anchor.
        HostileCase{"fifoInPlaceOfAnArchivedAttachment",
                    withPipeAttachment,
                    {},
                    3,
                    totalsOfTwoAttachments,
                    std::string("Nye i arkivet: 2  Beholdt, ikke lenger i meldingslageret: 0\n") +
                        firstNotARegularFile,
                    {},
                    {"--archive"},
                    [](const Folders& folders) {
                        const fs::path archive = folders.output.path() / "Palvo-arkiv";
                        EXPECT_EQ(entryLinesOf(archive / "samtaler" / "(1) " / "del-1.htm"),
                                  std::vector<std::string>{
                                      "<p class=\"melding vedlegg\" id=\"m1\">a.txt <span "
                                      "class=\"ikke-kopiert\">(Ikke kopiert: ikke en vanlig "
                                      "fil)</span></p>"});
                        EXPECT_TRUE(
                            fs::is_regular_file(archive / "samtaler" / "(2) " / "del-1.htm"));
                        EXPECT_TRUE(fs::is_regular_file(archive / "index.htm"));
                        EXPECT_NE(readFile(archive / "om-arkivet.htm")
                                      .find("\r\n<dt>Vedlegg kopiert</dt><dd>1 (1 byte), "
                                            "allerede oppdatert: 0, ikke kopiert: 1</dd>\r\n"),
                                  std::string::npos);
                        EXPECT_EQ(test::folderSnapshot(archive / "vedlegg"),
                                  "s2\n5\n<dir>\ns2/b.txt\n1\nb\n");
                    }},
        // The first page fits below the limit, the second does not.
        HostileCase{"fileSizeLimit",
                    [](const Folders& folders) {
                        writeStore(folders,
                                   std::string(threeConversations) +
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
                                       "FROM n WHERE i < 2000) INSERT INTO MessageEntities "
                                       "(ContactNumber, TimeStampUnixTime, Direction, Payload) "
                                       "SELECT '2', 1709283600000 + i, 0, 'Melding ' || i FROM n;");
                    },
                    {64 * 1024},
                    1,
                    "",
                    "palvo-export: Stream write error.\n",
                    {"(1) .htm"}}),
    test::caseName);

// Another program cuts the store short while the second conversation's rows are read: the
// command says so and ends, the first page whole and nothing of the second left. Which word it
// says depends on where the engine meets the cut: inside its mapping of the file, or on reading
// a page past the new end when the second conversation's snapshot begins after the cut.
TEST(StoreCutShort, whileReadEndsWithAWord) {
    Folders folders;
    writeStore(folders, "INSERT INTO ConversationEntities (ContactNumber) VALUES ('1'), ('2');"
                        "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, "
                        "Direction, Payload) VALUES ('1', 1709283600000, 0, 'Hei');"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i "
                        "< 300000) INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, "
                        "Direction, Payload) SELECT '2', 1709283600000 + i, i % 2, 'Melding ' || "
                        "i FROM n;");
    const pid_t child = start(folders);
    while (!fs::exists(folders.exportFolder() / "(1) .htm"))
        std::this_thread::sleep_for(1ms);
    fs::resize_file(folders.storeFile(), 8192);
    const Finished finished = finish(child, folders);

    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.out, "");
    const std::set<std::string> words{"palvo-export: the store file shrank while it was read.\n",
                                      "palvo-export: database disk image is malformed.\n"};
    EXPECT_TRUE(words.contains(finished.err)) << finished.err;
    EXPECT_EQ(pagesIn(folders), std::set<std::string>{"(1) .htm"});
}

// --- A client writing during the export ------------------------------------------------------

const int conversationCount = 2000;
const int messageCount = 40000;

std::string manyConversations(bool wal, int conversations = conversationCount,
                              int messages = messageCount) {
    return std::string(wal ? "PRAGMA journal_mode = WAL;" : "") +
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(conversations) +
           ") INSERT INTO ConversationEntities (ContactNumber) SELECT 'c' || i FROM n;"
           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
           std::to_string(messages) +
           ") INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
           "AttachmentGroup) SELECT 'c' || (i % " +
           std::to_string(conversations) +
           " + 1), 1709283600000 + i, i % 2, 'Melding ' || i, CASE WHEN i % 5 = 0 THEN 'g' || "
           "(i % 3) END FROM n;";
}

// The client: one sqlite3 shell that keeps the store open, as the client does, and commits a
// change of every kind every 10 ms or so with a busy timeout of 5 s, until it is stopped; it
// exits 1 the first time a commit fails. (Back to back, with no pause at all, its commits would
// leave a reader in rollback-journal mode one conversation per commit.) (A connection that is the
// last to close a WAL store checkpoints and removes the log under an exclusive lock, which a reader
// opening just then meets; the client closes its store only when it quits.)
pid_t startClient(const Folders& folders) {
    const pid_t client = ::fork();
    if (client == 0) {
        ::setpgid(0, 0); // stopped as a group: no sqlite3 of it goes on writing afterwards
        ::execlp("sh", "sh", "-c",
                 "{ echo 'PRAGMA busy_timeout = 5000;'; while :; do echo \"BEGIN IMMEDIATE; "
                 "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, "
                 "Payload, AttachmentGroup) VALUES ('c' || (abs(random()) % 2000 + 1), 1, 0, "
                 "'ny', 'g1'); DELETE FROM MessageEntities WHERE rowid = abs(random()) % 40000; "
                 "UPDATE MessageEntities SET ContactNumber = 'c' || (abs(random()) % 2000 + 1) "
                 "WHERE rowid = abs(random()) % 40000; COMMIT;\"; sleep 0.01; done; } | "
                 "sqlite3 -bail \"$1\" >/dev/null",
                 "sh", folders.storeFile().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::setpgid(client, client);
    return client;
}

pid_t startWriter(const Folders& folders, const char* interval) {
    const std::string out = (folders.streams.path() / "writer").string();
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
        ::execl(PALVO_CLIENT_WRITER, PALVO_CLIENT_WRITER, "--interval", interval,
                folders.storeFile().c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return writer;
}

// Stops the client stand-in; its figures, as it prints them.
struct WriterFigures {
    int status = -1;
    long commits = -1;
    long failed = -1;
    double longestWaitMs = -1;
};

WriterFigures stopWriter(pid_t writer, const Folders& folders) {
    ::kill(writer, SIGTERM);
    int status = 0;
    ::waitpid(writer, &status, 0);
    WriterFigures figures;
    figures.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::sscanf(readFile(folders.streams.path() / "writer").c_str(),
                "commits %ld  failed %ld  longest wait %lf ms", &figures.commits, &figures.failed,
                &figures.longestWaitMs);
    return figures;
}

void expectEveryPage(const Finished& finished, const Folders& folders, int conversations,
                     int messages) {
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(finished.out, "Samtaler: " + std::to_string(conversations) + "  Meldinger: " +
                                std::to_string(messages) + "  Filer: 0  Filer på server: 0\n");
    EXPECT_EQ(pagesIn(folders).size(), static_cast<std::size_t>(conversations));
}

class ClientWritingDuringExport : public ::testing::TestWithParam<bool> {};

// A client that commits changes of every kind in quick succession: the export waits for each
// commit it meets (in rollback-journal mode; in WAL mode the commits keep no reader out) and ends
// with every page, whole; the client, holding its lock only to commit, never fails.
TEST_P(ClientWritingDuringExport, exportEndsWithEveryPage_clientNeverFails) {
    const bool wal = GetParam();
    Folders folders;
    writeStore(folders, manyConversations(wal));
    const pid_t client = startClient(folders);
    std::this_thread::sleep_for(50ms);

    const Finished finished = finish(start(folders), folders);
    ::kill(-client, SIGTERM);
    int clientStatus = 0;
    ::waitpid(client, &clientStatus, 0);

    EXPECT_TRUE(WIFSIGNALED(clientStatus)) << "the client's commit failed";
    EXPECT_EQ(finished.status, 0);
    EXPECT_EQ(finished.err, "");
    EXPECT_EQ(pagesIn(folders).size(), static_cast<std::size_t>(conversationCount));
}

INSTANTIATE_TEST_SUITE_P(JournalModes, ClientWritingDuringExport, ::testing::Bool(),
                         [](const auto& mode) { return mode.param ? "wal" : "rollback"; });

struct CadenceCase {
    const char* name;
    bool wal;
    const char* interval;                // the client stand-in's, in ms
    std::chrono::milliseconds exporting; // exports follow one another for this long
};

void PrintTo(const CadenceCase& c, std::ostream* out) {
    *out << c.name;
}

class ClientCommittingAtItsPace : public ::testing::TestWithParam<CadenceCase> {};

// A client that keeps the store open and commits now and then, as the real one does: every
// export ends with every page, no commit of the client fails, and none waits for more than a
// moment, the export holding the read lock only while it reads.
TEST_P(ClientCommittingAtItsPace, everyExportEndsWithEveryPage_theClientNeverWaitsLong) {
    const CadenceCase& c = GetParam();
    Folders folders;
    // Smaller than the others: the first pass, the export's one long read, stays well below the
    // client's bound also in a sanitizer's build.
    const int conversations = 1000;
    const int messages = 10000;
    writeStore(folders, manyConversations(c.wal, conversations, messages));
    const pid_t writer = startWriter(folders, c.interval);
    std::this_thread::sleep_for(50ms);

    const auto end = std::chrono::steady_clock::now() + c.exporting;
    do {
        fs::remove_all(folders.exportFolder());
        expectEveryPage(finish(start(folders), folders), folders, conversations, messages);
    } while (!HasFailure() && std::chrono::steady_clock::now() < end);
    const WriterFigures figures = stopWriter(writer, folders);

    EXPECT_EQ(figures.status, 0);
    EXPECT_GT(figures.commits, 0);
    EXPECT_EQ(figures.failed, 0);
    EXPECT_LE(figures.longestWaitMs, 400.0);
}

INSTANTIATE_TEST_SUITE_P(
    Cadences, ClientCommittingAtItsPace,
    ::testing::Values(CadenceCase{"rollbackEvery50ms", false, "50", 1500ms},
                      CadenceCase{"rollbackAtHalfASecondToThree", false, "500-3000", 5000ms},
                      CadenceCase{"walEvery50ms", true, "50", 1500ms},
                      CadenceCase{"walAtHalfASecondToThree", true, "500-3000", 5000ms}),
    test::caseName);

// A client that took the store's exclusive lock and keeps it (a commit that hangs): the export
// waits for it a few seconds, then ends with the engine's words, leaving no page.
TEST(ClientHoldingItsLock, exportWaitsThenEndsWithDatabaseIsLocked) {
    Folders folders;
    writeStore(folders, std::string(threeConversations) + threeHundredMessages);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        test::FixtureStore client(folders.storeFile());
        client.run("BEGIN EXCLUSIVE");
        [[maybe_unused]] const auto written = ::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);

    const Finished finished = finish(start(folders), folders);
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    EXPECT_EQ(finished.status, 1);
    EXPECT_EQ(finished.out, "");
    EXPECT_EQ(finished.err,
              withStore("palvo-export: cannot open the store \"{store}\": database is locked\n",
                        folders));
    EXPECT_FALSE(fs::exists(folders.exportFolder()));
}

// --- Killed half way -------------------------------------------------------------------------

TEST(ExportKilled, halfWay_leavesOnlyWholePagesAndTheStoreAsItWas) {
    Folders folders;
    writeStore(folders, manyConversations(false));
    const std::string storeBefore = test::folderSnapshot(folders.store.path());
    const pid_t child = start(folders);
    std::error_code none;
    while (fs::is_empty(folders.exportFolder(), none) || none) {
        none.clear();
        std::this_thread::sleep_for(1ms);
    }
    std::this_thread::sleep_for(20ms);
    ::kill(child, SIGKILL);
    const Finished finished = finish(child, folders);

    EXPECT_EQ(finished.status, 128 + SIGKILL);
    // A page is written unnamed and named only just before it is put in place: a kill in that
    // moment leaves the name, which the next run removes. Every page there is whole.
    const std::set<std::string> pages = pagesIn(folders, true);
    EXPECT_GT(pages.size(), 0u);
    EXPECT_LT(pages.size(), static_cast<std::size_t>(conversationCount));
    EXPECT_EQ(test::folderSnapshot(folders.store.path()), storeBefore);
}

// --- An update of the archive killed at any moment --------------------------------------------

// The ids of every entry the archive's record holds, each as often as the record holds it.
std::multiset<std::string> archivedIds(const fs::path& archive) {
    std::multiset<std::string> ids;
    for (const auto& folder : fs::directory_iterator(archive / "samtaler"))
        for (const RecordEntry& entry :
             readRecordEntries((folder.path() / "meldinger.jsonl").string()))
            ids.insert(entry.id);
    return ids;
}

// sha256sum -c: every file listed has the digest listed.
void expectChecksumsHold(const fs::path& archive) {
    const std::string list = readFile(archive / "sjekksummer.sha256");
    for (std::size_t at = 0; at < list.size();) {
        const std::size_t end = list.find('\n', at);
        const std::string path = list.substr(at + 66, end - at - 66);
        EXPECT_EQ(sha256OfFile((archive / path).string()), list.substr(at, 64)) << path;
        at = end + 1;
    }
}

// How long after the update began it is killed, in milliseconds.
class UpdateKilled : public ::testing::TestWithParam<int> {};

TEST_P(UpdateKilled, losesNoEntryAndTheNextRunCompletesIt) {
    Folders folders;
    writeStore(folders, manyConversations(false, 300, 6000));
    const std::vector<std::string> archive = {"--archive", "--part-size", "50"};
    ASSERT_EQ(finish(start(folders, {}, archive), folders).status, 0);
    const fs::path archiveFolder = folders.output.path() / "Palvo-arkiv";
    const std::multiset<std::string> archived = archivedIds(archiveFolder);
    ASSERT_EQ(archived.size(), 6000u);
    // Every seventh message deleted, 600 new ones in between and after the others.
    test::FixtureStore(folders.storeFile(), "")
        .run("DELETE FROM MessageEntities WHERE rowid % 7 = 0;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
             "INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload) "
             "SELECT 'c' || (i % 300 + 1), 1709283600000 + i * 11, 1, 'Ny ' || i FROM n;");

    const fs::path mark = archiveFolder / "OPPDATERING-IKKE-FULLFORT.txt";
    const pid_t update = start(folders, {}, {"--archive"});
    int status = 0;
    while (!fs::exists(mark) && ::waitpid(update, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(100us);
    std::this_thread::sleep_for(std::chrono::milliseconds(GetParam()));
    ::kill(update, SIGKILL);
    finish(update, folders);
    const bool interrupted = fs::exists(mark);
    // Each conversation is as before the run or as after it: nothing archived is lost.
    const std::multiset<std::string> afterKill = archivedIds(archiveFolder);
    for (const std::string& id : archived)
        EXPECT_TRUE(afterKill.contains(id)) << id << " lost by the kill";

    const Finished next = finish(start(folders, {}, {"--archive"}), folders);
    EXPECT_EQ(next.status, 0) << next.err;
    if (interrupted) {
        EXPECT_TRUE(next.err.starts_with("palvo-export: the last update of the archive, begun ") &&
                    next.err.find(", was interrupted; this run completes it\n") !=
                        std::string::npos)
            << next.err;
    }
    const std::multiset<std::string> completed = archivedIds(archiveFolder);
    EXPECT_EQ(completed.size(), 6600u);
    EXPECT_EQ(std::set<std::string>(completed.begin(), completed.end()).size(), 6600u);
    for (const std::string& id : archived)
        EXPECT_TRUE(completed.contains(id)) << id;
    EXPECT_FALSE(fs::exists(mark));
    expectChecksumsHold(archiveFolder);
}

INSTANTIATE_TEST_SUITE_P(AtMoments, UpdateKilled, ::testing::Values(0, 2, 8, 25, 80, 250));

} // namespace
} // namespace palvo
