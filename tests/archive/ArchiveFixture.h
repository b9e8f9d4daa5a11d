// An archive made from a store in temporary folders, at a fixed time in a fixed zone, and what
// the tests read back of it.
#pragma once

#include "archive/ArchiveEdition.h"
#include "archive/Editions.h"
#include "export/ExportRun.h"
#include "export/TimeStamp.h"
#include "tests/fixtures/StoreFolder.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace palvo::test {

// 2026-12-15 09:05:03 UTC, when the tests' archives are made unless a test says otherwise.
inline constexpr std::int64_t madeAt = 1797325503000;

// An hour east of UTC all year, named as Oslo is.
inline ArchiveSettings fixedSettings(std::optional<std::int32_t> partSize = 1000,
                                     std::int64_t now = madeAt) {
    ArchiveSettings settings;
    settings.partSize = partSize;
    settings.clock.zonedTimeOf = [](std::int64_t seconds) {
        return platform::ZonedTime{utcTimeOf((seconds + 3600) * 1000), 3600};
    };
    settings.clock.timeZoneName = [] { return std::string("Europe/Oslo"); };
    settings.now = [now] { return now; };
    settings.program = "palvo-export 1.0.0 (20)";
    return settings;
}

struct ArchiveFolders {
    explicit ArchiveFolders(const std::string& rows,
                            std::vector<std::pair<std::string, std::string>> files = {})
        : store(rows) {
        for (const auto& [name, bytes] : files)
            writeFile(downloaded() / pathOf(name), bytes);
    }

    std::filesystem::path archive() const { return output.path() / "Palvo-arkiv"; }
    std::filesystem::path downloaded() const { return store.folder.path() / "Downloaded"; }

    void run(ArchiveSettings settings = fixedSettings()) {
        settings.storeFile = store.folder / "PalvoKVX.db";
        const ExportSettings run{utf8(store.folder.path()), utf8(output.path()), fixedClock()};
        EditionChoice choice;
        choice.kind = EditionChoice::Kind::archive;
        choice.archive = std::move(settings);
        RunEdition edition(choice, run.dbPath, run.outputPath, run.clock);
        exportConversations(store.connection, run, counters, edition.edition());
    }

    // Changes the store as the client would, between runs.
    void changeStore(const std::string& sql) const {
        FixtureStore(store.folder / "PalvoKVX.db", "").run(sql);
    }

    // Every file below the archive, relative, with "/" between the names.
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(archive()))
            if (entry.is_regular_file()) {
                std::string name = utf8(std::filesystem::relative(entry.path(), archive()));
                std::replace(name.begin(), name.end(), '\\', '/');
                names.insert(std::move(name));
            }
        return names;
    }

    // The lines of a page of the archive, without their line ends (CR LF), or of a file of its
    // record (LF).
    std::vector<std::string> lines(const std::string& relative,
                                   const std::string& lineEnd = "\r\n") const {
        const std::string bytes = readFile(archive() / pathOf(relative));
        std::vector<std::string> result;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = std::min(bytes.find(lineEnd, at), bytes.size());
            result.push_back(bytes.substr(at, end - at));
            at = end + lineEnd.size();
        }
        return result;
    }

    StoreFolder store;
    TempFolder output;
    ExportCounters counters;
};

} // namespace palvo::test
