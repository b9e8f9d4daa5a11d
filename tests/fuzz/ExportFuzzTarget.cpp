// libFuzzer target: every input is a message store. The whole export runs on it as palvo-export
// runs it, and afterwards what must hold for any store is checked; a breach aborts.
#include "export/ExportRun.h"
#include "platform/Error.h"
#include "store/Connection.h"
#include "tests/fixtures/FixedClock.h"
#include "tests/fixtures/FixtureStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace palvo;

[[noreturn]] void breach(const std::string& what) {
    std::fprintf(stderr, "export fuzz target: %s\n", what.c_str());
    std::abort();
}

// One store folder and one output folder for the whole process, emptied before every input.
struct Folders {
    // One downloaded attachment, so that link lines are written as well as on-server lines.
    Folders() { test::writeFile(store.path() / "Downloaded" / "s1" / "a.pdf", "pdf"); }

    test::TempFolder store;
    test::TempFolder output;
    fs::path storeFile() const { return store.path() / "PalvoKVX.db"; }
    fs::path exportFolder() const { return output.path() / "Palvo-eksport"; }

    void reset(std::string_view bytes) const {
        for (const auto& entry : fs::directory_iterator(store.path()))
            if (entry.path().filename() != "Downloaded")
                fs::remove_all(entry.path());
        fs::remove_all(exportFolder());
        test::writeFile(storeFile(), std::string(bytes));
    }
};

const Folders& folders() {
    static const Folders made;
    return made;
}

void checkPages(const Folders& at) {
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(at.output.path(), none)) {
        if (entry.is_directory() && entry.path() == at.exportFolder())
            continue;
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || !name.ends_with(".htm"))
            breach("left behind in the output folder: " + entry.path().string());
        const std::string page = test::readFile(entry.path());
        if (!page.ends_with("</html>\r\n"))
            breach("page not whole: " + name);
    }
}

void checkStore(const Folders& at, std::string_view bytes) {
    if (test::readFile(at.storeFile()) != bytes)
        breach("the store file changed");
    for (const auto& entry : fs::directory_iterator(at.store.path())) {
        const std::string name = entry.path().filename().string();
        // A reader of a WAL store makes these two, as every reader does; nothing else may appear.
        if (name != "PalvoKVX.db" && name != "Downloaded" && name != "PalvoKVX.db-wal" &&
            name != "PalvoKVX.db-shm")
            breach("left behind in the store folder: " + name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Folders& at = folders();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    at.reset(bytes);

    ExportSettings settings;
    settings.dbPath = at.store.path().string();
    settings.outputPath = at.output.path().string();
    settings.clock = test::fixedClock();
    ExportCounters counters;
    {
        Connection connection;
        try {
            connection.open(at.storeFile().string());
            exportConversations(connection, settings, counters);
        } catch (const Error&) {
            // Every store error and page error is of this class and ends the run: expected.
        }
    }
    checkPages(at);
    checkStore(at, bytes);
    return 0;
}
