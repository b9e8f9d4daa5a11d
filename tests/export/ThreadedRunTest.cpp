// The run with its attachments tested on a thread of their own, by the linear plan and by the
// selections per conversation alike. Attachments that the client downloads, replaces or removes
// while the run goes on are answered as the Downloaded folder was at some moment after their
// row was read and before their page was named; a stop request or a store error at any point
// ends the run there, with every page before it whole.
#include "export/ExportRun.h"
#include "platform/Error.h"
#include "tests/export/PlanOutcome.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <set>

namespace palvo {
namespace {

namespace fs = std::filesystem;

constexpr int servers = 3;
constexpr int filesPerServer = 2;
constexpr int conversationCount = 6;
constexpr int rowsPerConversation = 400;

std::string fileName(int server, int file) {
    return "s" + std::to_string(server) + "-" + std::to_string(file) + ".txt";
}

// Conversations 1 to 6, each of text rows and attachment rows in turn; every tenth attachment
// has a name that is no single path component and so is never looked for.
std::string changingStore() {
    std::string rows = "INSERT INTO ConversationEntities (ContactNumber) VALUES ";
    for (int conversation = 1; conversation <= conversationCount; ++conversation)
        rows += (conversation > 1 ? ", ('" : "('") + std::to_string(conversation) + "')";
    rows += "; INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, "
            "FileName, ServerId) VALUES ";
    for (int conversation = 1, n = 0; conversation <= conversationCount; ++conversation) {
        for (int row = 0; row < rowsPerConversation; ++row, ++n) {
            const int server = n % servers;
            const std::string file = n % 20 == 1 ? "x/y" : fileName(server, (n / 7) % 2);
            for (const std::string& part :
                 {std::string(n == 0 ? "('" : ", ('"), std::to_string(conversation),
                  std::string("', "), std::to_string(n), std::string(", "), std::to_string(n % 2),
                  std::string(", 'x', ")})
                rows += part;
            if (row % 2 == 0) {
                rows += "NULL, NULL)";
            } else {
                for (const std::string& part : {std::string("'"), file, std::string("', 's"),
                                                std::to_string(server), std::string("')")})
                    rows += part;
            }
        }
    }
    return rows + ";";
}

// POSIX only: on Windows a file or folder removed while another thread looks at it goes only
// once that look is over, so what the folder holds at a moment is not the test's to know.
#ifndef _WIN32
enum class Kind { absent, file, folder, linkToFile, linkToFolder, brokenLink, count };

// What lies under Downloaded/ as the test changes it, and every state it went through: state k
// holds, for each file name, whether it counts as downloaded then.
class ChangingFolder {
public:
    ChangingFolder(fs::path downloaded, unsigned seed)
        : downloaded_(std::move(downloaded)), random_(seed) {
        fs::create_directories(downloaded_);
        test::writeFile(downloaded_ / "target.txt", "bytes");
        fs::create_directories(downloaded_ / "target-folder");
        changeAll();
    }

    // Between pages every server and file may change; between rows now and then one of them.
    void step(ExportStep step) {
        if (step == ExportStep::conversation) {
            pageNamedBy_.push_back(states_.size() - 1);
            changeAll();
            rowsReadFrom_.push_back(states_.size() - 1);
        } else if (random_() % 40 == 0) {
            change(static_cast<int>(random_() % servers));
            record();
        }
    }

    // Whether an entry of the conversation at this place may be answered as downloaded (first)
    // and as on the server (second).
    std::pair<bool, bool> answers(std::size_t conversation, const std::string& name) const {
        std::pair<bool, bool> seen{false, false};
        const std::size_t from = conversation == 0 ? 0 : rowsReadFrom_.at(conversation - 1);
        for (std::size_t state = from; state <= pageNamedBy_.at(conversation); ++state) {
            const auto downloaded = states_[state].find(name);
            (downloaded != states_[state].end() && downloaded->second ? seen.first : seen.second) =
                true;
        }
        return seen;
    }

private:
    void changeAll() {
        for (int server = 0; server < servers; ++server)
            change(server);
        record();
    }

    // The server's folder goes first, and the tester may look in while it is gone: that is a
    // state of its own.
    void change(int server) {
        const fs::path folder = downloaded_ / ("s" + std::to_string(server));
        serverPresent_[server] = false;
        record();
        fs::remove_all(folder);
        serverPresent_[server] = random_() % 5 != 0;
        if (!serverPresent_[server])
            return;
        fs::create_directories(folder);
        for (int file = 0; file < filesPerServer; ++file) {
            const Kind kind = static_cast<Kind>(random_() % static_cast<unsigned>(Kind::count));
            kinds_[server][file] = kind;
            const fs::path path = folder / fileName(server, file);
            switch (kind) {
            case Kind::file:
                test::writeFile(path, "bytes");
                break;
            case Kind::folder:
                fs::create_directories(path);
                break;
            case Kind::linkToFile:
                fs::create_symlink(downloaded_ / "target.txt", path);
                break;
            case Kind::linkToFolder:
                fs::create_directory_symlink(downloaded_ / "target-folder", path);
                break;
            case Kind::brokenLink:
                fs::create_symlink(downloaded_ / "missing.txt", path);
                break;
            case Kind::absent:
            case Kind::count:
                break;
            }
        }
    }

    void record() {
        std::map<std::string, bool> state;
        for (int server = 0; server < servers; ++server)
            for (int file = 0; file < filesPerServer; ++file)
                state[fileName(server, file)] =
                    serverPresent_[server] && (kinds_[server][file] == Kind::file ||
                                               kinds_[server][file] == Kind::linkToFile);
        states_.push_back(std::move(state));
    }

    fs::path downloaded_;
    std::mt19937 random_;
    std::array<bool, servers> serverPresent_{};
    std::array<std::array<Kind, filesPerServer>, servers> kinds_{};
    std::vector<std::map<std::string, bool>> states_;
    std::vector<std::size_t> pageNamedBy_;  // by conversation: the state when its page was named
    std::vector<std::size_t> rowsReadFrom_; // the state from which the next one's rows are read
};

// The file names of a page's attachment entries, each with whether it is linked.
std::vector<std::pair<std::string, bool>> entriesOf(const std::string& page) {
    std::vector<std::pair<std::string, bool>> entries;
    const std::string onServer = " (P&aring; server)</li>";
    const std::string linkEnd = "</a></li>";
    for (std::size_t at = 0; (at = page.find("\r\n<li>", at)) != std::string::npos;) {
        at += 6;
        const std::string line = page.substr(at, page.find("\r\n", at) - at);
        const std::size_t text = line.find("\">") + 2;
        if (line.starts_with("<a href=\""))
            entries.emplace_back(line.substr(text, line.size() - text - linkEnd.size()), true);
        else
            entries.emplace_back(line.substr(0, line.size() - onServer.size()), false);
    }
    return entries;
}

class ChangingAttachments : public ::testing::TestWithParam<unsigned> {};

TEST_P(ChangingAttachments, areAnsweredAsOfAMomentBetweenTheirRowAndTheNamingOfTheirPage) {
    for (const MessagePlan plan : {MessagePlan::linear, MessagePlan::rowByRow}) {
        test::StoreFolder store(changingStore());
        ChangingFolder folder(store.folder.path() / "Downloaded", GetParam());
        test::TempFolder output;
        ExportSettings settings{test::utf8(store.folder.path()), test::utf8(output.path()),
                                test::fixedClock(),
                                [&folder](ExportStep step) { folder.step(step); }};
        if (plan == MessagePlan::rowByRow)
            test::plainWay(settings);
        ExportCounters counters;
        exportConversations(store.connection, settings, counters);

        std::size_t linked = 0;
        for (int conversation = 1; conversation <= conversationCount; ++conversation) {
            const auto entries = entriesOf(test::readFile(
                output.path() / "Palvo-eksport" / ("(" + std::to_string(conversation) + ") .htm")));
            ASSERT_EQ(entries.size(), rowsPerConversation / 2);
            for (const auto& [name, downloaded] : entries) {
                const auto [mayBeLinked, mayBeOnServer] =
                    name == "x/y"
                        ? std::pair{false, true}
                        : folder.answers(static_cast<std::size_t>(conversation - 1), name);
                EXPECT_TRUE(downloaded ? mayBeLinked : mayBeOnServer)
                    << "conversation " << conversation << ", " << name << " "
                    << (downloaded ? "linked" : "on the server");
                linked += downloaded;
            }
        }
        EXPECT_EQ(counters.countFiles, conversationCount * rowsPerConversation / 2);
        EXPECT_EQ(counters.countFilesServer, counters.countFiles - static_cast<int>(linked));
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChangingAttachments, ::testing::Range(1u, 5u));
#endif

// The store of changingStore() with a third of its attachments downloaded, exported whole and
// once more on a connection of its own with a fault at one progress step.
struct FaultRun {
    struct Run {
        test::TempFolder output;
        std::vector<ExportStep> steps;
        std::string error;

        std::string pages() const { return folderSnapshot(output.path() / "Palvo-eksport"); }
    };

    FaultRun(MessagePlan plan, std::size_t faultAt, const std::function<void(Connection&)>& fault)
        : plan_(plan) {
        for (int server = 0; server < servers; ++server)
            test::writeFile(store.folder.path() / "Downloaded" / ("s" + std::to_string(server)) /
                                fileName(server, server % filesPerServer),
                            "bytes");
        run(store.connection, whole, {});
        Connection connection;
        connection.open(store.folder / "PalvoKVX.db");
        const std::size_t at = 1 + faultAt % whole.steps.size();
        run(connection, faulted, [&] {
            if (faulted.steps.size() == at)
                fault(connection);
        });
    }

    // The whole run's pages of the conversations whose step the faulted run reported.
    std::string pagesReported() const {
        test::TempFolder pages;
        for (std::size_t at = 0, conversation = 0; at < faulted.steps.size(); ++at)
            if (faulted.steps[at] == ExportStep::conversation) {
                const std::string name = "(" + std::to_string(++conversation) + ") .htm";
                fs::copy_file(whole.output.path() / "Palvo-eksport" / name, pages.path() / name);
            }
        return folderSnapshot(pages.path());
    }

    // The whole run's steps up to as many as the faulted run reported.
    std::vector<ExportStep> stepsReported() const {
        return {whole.steps.begin(),
                whole.steps.begin() + static_cast<std::ptrdiff_t>(
                                          std::min(faulted.steps.size(), whole.steps.size()))};
    }

    test::StoreFolder store{changingStore()};
    Run whole;
    Run faulted;

private:
    static std::string folderSnapshot(const fs::path& folder) {
        return fs::exists(folder) ? test::folderSnapshot(folder) : "";
    }

    void run(Connection& connection, Run& into, const std::function<void()>& onStep) {
        ExportSettings settings{test::utf8(store.folder.path()), test::utf8(into.output.path()),
                                test::fixedClock(), [&](ExportStep step) {
                                    into.steps.push_back(step);
                                    if (onStep)
                                        onStep();
                                }};
        if (plan_ == MessagePlan::rowByRow)
            test::plainWay(settings);
        ExportCounters counters;
        try {
            exportConversations(connection, settings, counters);
        } catch (const Error& failure) {
            into.error = failure.what();
        }
    }

    MessagePlan plan_;
};

class ThreadedRunFaults : public ::testing::TestWithParam<unsigned> {};

// A stop request ends the run at the step that asks for it; a store error (the engine
// interrupted from then on) at the engine's next step, with the steps of the rows read before
// it reported. Either way no page of the conversation in progress is written.
TEST_P(ThreadedRunFaults, stopOrStoreErrorAtAnyStepEndsTheRunThereWithWholePagesBefore) {
    for (const MessagePlan plan : {MessagePlan::linear, MessagePlan::rowByRow}) {
        std::mt19937 random(GetParam());
        const std::size_t at = random();

        const FaultRun stopped(plan, at, [](Connection&) { throw Error("stopped"); });
        ASSERT_EQ(stopped.whole.error, "");
        SCOPED_TRACE("stopped at step " + std::to_string(stopped.faulted.steps.size()) + " of " +
                     std::to_string(stopped.whole.steps.size()));
        EXPECT_EQ(stopped.faulted.error, "stopped");
        EXPECT_EQ(stopped.faulted.steps.size(), 1 + at % stopped.whole.steps.size());
        EXPECT_EQ(stopped.faulted.steps, stopped.stepsReported());
        EXPECT_EQ(stopped.faulted.pages(), stopped.pagesReported());

        const FaultRun failed(plan, at, [](Connection& connection) { connection.interrupt(); });
        EXPECT_GE(failed.faulted.steps.size(), 1 + at % failed.whole.steps.size());
        EXPECT_EQ(failed.faulted.steps, failed.stepsReported());
        EXPECT_EQ(failed.faulted.error,
                  failed.faulted.steps.size() == failed.whole.steps.size() ? "" : "interrupted");
        EXPECT_EQ(failed.faulted.pages(), failed.pagesReported());
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ThreadedRunFaults, ::testing::Range(1u, 9u));

} // namespace
} // namespace palvo
