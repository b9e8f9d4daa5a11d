// libFuzzer target: every input is a message store. It is exported three times as palvo-export
// exports it (the classic pages, handed over with copies and an overview, and the archive), the
// archive then updated from the same store and from an empty one, and after each run what must
// hold for any store is checked; a breach aborts.
#include "archive/Editions.h"
#include "export/ExportRun.h"
#include "platform/Error.h"
#include "store/Connection.h"
#include "store/Selection.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/fixtures/FixtureStore.h"
#include "tests/fuzz/FuzzChecks.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace {

namespace fs = std::filesystem;
using namespace palvo;

// Attachments put in the Downloaded folder for each input, at most: enough for copies of
// several conversations, few enough to keep an input fast.
constexpr std::size_t attachmentsAtMost = 8;

// One store folder and one output folder for the whole process, emptied before every input.
struct Folders {
    test::TempFolder store;
    test::TempFolder output;
    fs::path storeFile() const { return store.path() / "PalvoKVX.db"; }
    fs::path downloaded() const { return store.path() / "Downloaded"; }

    void reset(std::string_view bytes) const {
        for (const auto& entry : fs::directory_iterator(store.path()))
            fs::remove_all(entry.path());
        clearOutput();
        test::writeFile(storeFile(), std::string(bytes));
    }

    void clearOutput() const {
        for (const auto& entry : fs::directory_iterator(output.path()))
            fs::remove_all(entry.path());
    }
};

const Folders& folders() {
    static const Folders made;
    return made;
}

bool isOneName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string_view("/\0", 2)) == std::string_view::npos;
}

// The first attachments that the store names, and one fixed one, as downloaded files; each holds
// its own path, so that a copy of the wrong file shows. Names that the disk refuses are left out.
void placeAttachments(const Folders& at) {
    std::set<std::pair<std::string, std::string>> names = {{"s1", "a.pdf"}};
    try {
        Connection connection;
        connection.open(at.storeFile().string());
        for (Selection rows(connection, "SELECT ServerId, FileName FROM MessageEntities");
             !rows.eof() && names.size() < attachmentsAtMost; rows.next()) {
            const std::string_view serverId = rows.asTextView("ServerId");
            const std::string_view fileName = rows.asTextView("FileName");
            if (isOneName(serverId) && isOneName(fileName))
                names.emplace(serverId, fileName);
        }
    } catch (const Error&) {
        // A store that cannot be read this far gets the fixed attachment alone.
    }
    for (const auto& [serverId, fileName] : names) {
        const fs::path file = at.downloaded() / serverId / fileName;
        std::error_code refused;
        fs::create_directories(file.parent_path(), refused);
        if (!refused)
            test::writeFile(file, serverId + "/" + fileName);
    }
}

ExportSettings settingsOf(const Folders& at) {
    ExportSettings settings;
    settings.dbPath = at.store.path().string();
    settings.outputPath = at.output.path().string();
    settings.clock = test::fixedClock();
    return settings;
}

// One run of palvo-export on the store: false where it ended with an error, which every store
// error and page error is and which ends a run as expected.
template <typename Run>
bool exported(const Folders& at, Run run) {
    Connection connection;
    try {
        connection.open(at.storeFile().string());
        run(connection);
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& at = folders();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    at.reset(bytes);
    placeAttachments(at);
    const ExportSettings settings = settingsOf(at);
    ExportCounters counters;

    exported(at,
             [&](Connection& connection) { exportConversations(connection, settings, counters); });
    fuzz::checkClassicPages(at.output.path());
    fuzz::checkStore(at.store.path(), bytes);

    at.clearOutput();
    exported(at, [&](Connection& connection) {
        EditionChoice choice;
        choice.withAttachments = true;
        choice.withIndex = true;
        RunEdition edition(choice, settings.dbPath, settings.outputPath, settings.clock);
        exportConversations(connection, settings, counters, edition.edition());
    });
    fuzz::checkHandover(at.output.path(), at.downloaded());
    fuzz::checkStore(at.store.path(), bytes);

    at.clearOutput();
    // Parts of one, two and three entries, so that long conversations are split, and both kinds
    // of times, each chosen by the input.
    const auto archived = [&](std::int64_t now) {
        return exported(at, [&](Connection& connection) {
            EditionChoice choice;
            choice.kind = EditionChoice::Kind::archive;
            ArchiveSettings& archive = choice.archive;
            archive.partSize = static_cast<std::int32_t>(1 + size % 3);
            archive.clock.utc = size % 2 == 0;
            archive.now = [now] { return now; };
            archive.storeFile = at.storeFile().string();
            archive.program = "palvo-fuzz-export";
            RunEdition edition(choice, settings.dbPath, settings.outputPath, settings.clock);
            exportConversations(connection, settings, counters, edition.edition());
        });
    };
    const bool finished = archived(1796029503000);
    fuzz::checkArchive(at.output.path(), at.downloaded(), finished);
    fuzz::checkStore(at.store.path(), bytes);
    if (!finished)
        return 0;

    // Updated from the same store, and then from an empty one, as after a reinstall: every entry
    // archived stays.
    const std::set<std::string> first = fuzz::archivedIds(at.output.path());
    const std::map<std::string, std::string> firstSearch = fuzz::searchData(at.output.path());
    // The store archived once updates the archive: a failure now is the archive's own.
    const bool again = archived(1796115903000);
    fuzz::checkArchive(at.output.path(), at.downloaded(), again);
    if (!again)
        fuzz::breach("the archive made from this store could not be updated from it");
    fuzz::checkKept(first, fuzz::archivedIds(at.output.path()));
    fuzz::checkSameSearch(firstSearch, fuzz::searchData(at.output.path()));
    fs::remove(at.storeFile());
    test::FixtureStore(at.storeFile())
        .run("INSERT INTO ConversationEntities (ContactNumber) VALUES ('1');");
    const bool emptied = archived(1796202303000);
    fuzz::checkArchive(at.output.path(), at.downloaded(), emptied);
    if (!emptied)
        fuzz::breach("the archive could not be updated from an empty store");
    fuzz::checkKept(first, fuzz::archivedIds(at.output.path()));
    return 0;
}
