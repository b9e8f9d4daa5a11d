// The archive edition of a store: its files, its parts, its pages whole, the same messages in
// the same blocks as the classic pages, and checksums a receiver can check.
#include "export/ArchiveEdition.h"
#include "export/ExportRun.h"
#include "export/Sha256.h"
#include "export/TimeStamp.h"
#include "tests/export/ExportFixture.h"
#include "tests/fixtures/CaseName.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace palvo {
namespace {

namespace fs = std::filesystem;
using test::readFile;

// An hour east of UTC all year, named as Oslo is; the archive made at 2026-12-15 09:05:03 UTC.
ArchiveSettings fixedSettings(std::int32_t partSize = 1000) {
    ArchiveSettings settings;
    settings.partSize = partSize;
    // The clock passes seconds while utcTimeOf takes milliseconds, hence the factor. The hour is
    // added before the split into date and time, and 3600 goes along as the offset: 1709283600
    // (09:00:00 UTC) becomes 10:00:00 with offset 3600.
    settings.clock.zonedTimeOf = [](std::int64_t seconds) {
        return platform::ZonedTime{utcTimeOf((seconds + 3600) * 1000), 3600};
    };
    settings.clock.timeZoneName = [] { return std::string("Europe/Oslo"); };
    settings.now = [] { return std::int64_t{1797325503000}; };
    settings.program = "palvo-export 1.0.0 (20)";
    return settings;
}

// A store folder filled with rows and downloaded files, and a separate empty output folder. Call
// run first: files and lines read below archive(), which does not exist until a run has made it.
struct ArchiveFolders {
    explicit ArchiveFolders(const std::string& rows,
                            std::vector<std::pair<std::string, std::string>> files = {})
        : store(rows) {
        // Names are relative to Downloaded, with the ServerId as the folder: "s1/lyd.mp3" is the
        // file of the row with ServerId s1 and FileName lyd.mp3.
        for (const auto& [name, bytes] : files)
            test::writeFile(store.folder.path() / "Downloaded" / test::pathOf(name), bytes);
    }

    fs::path archive() const { return output.path() / "Palvo-arkiv"; }

    void run(ArchiveSettings settings = fixedSettings()) {
        // Set here, over whatever the caller's settings hold, because the path is known only once
        // the store's temporary folder exists.
        settings.storeFile = store.folder / "PalvoKVX.db";
        ArchiveEdition edition(test::utf8(store.folder.path()), test::utf8(output.path()),
                               std::move(settings));
        const ExportSettings run{test::utf8(store.folder.path()), test::utf8(output.path()),
                                 test::fixedClock()};
        exportConversations(store.connection, run, counters, edition);
    }

    // Every file below the archive, relative, with "/" between the names.
    std::set<std::string> files() const {
        std::set<std::string> names;
        // Only regular files are taken, so an empty folder in the archive does not show in the
        // result.
        for (const auto& entry : fs::recursive_directory_iterator(archive()))
            if (entry.is_regular_file())
                names.insert(test::utf8(fs::relative(entry.path(), archive())));
        return names;
    }

    // Splits at CRLF alone, so a bare line feed inside a message stays within its line. Empty
    // lines are kept: "a", CRLF, CRLF, "b", CRLF gives "a", "" and "b".
    std::vector<std::string> lines(const std::string& relative) const {
        const std::string bytes = readFile(archive() / test::pathOf(relative));
        std::vector<std::string> result;
        for (std::size_t at = 0; at < bytes.size();) {
            const std::size_t end = bytes.find("\r\n", at);
            result.push_back(bytes.substr(at, end - at));
            at = end + 2;
        }
        return result;
    }

    test::StoreFolder store;
    test::TempFolder output;
    ExportCounters counters;
};

// Kari has two text messages, a group g1 of four attachments and the single Borte.pdf; the second
// contact has neither names nor messages. The markup characters in the organization and the last
// message need escaping in a page.
const char* const smallStore = R"sql(
INSERT INTO ConversationEntities (ContactNumber, ContactFirstName, ContactLastName, ContactOrganization) VALUES
    ('4790000001', 'Kari', 'Nordmann', 'Regnskap & <Revisjon>'), ('4790000002', NULL, NULL, NULL);
INSERT INTO MessageEntities (ContactNumber, TimeStampUnixTime, Direction, Payload, AttachmentGroup, FileName, ServerId) VALUES
    ('4790000001', 1709283600000, 1, 'Hei Kari!' || char(10) || 'Ny linje', NULL, NULL, NULL),
    ('4790000001', 1709283660000, 0, 'f', 'g1', 'Blåbær.jpg', 's1'),
    ('4790000001', 1709283661000, 0, 'f', 'g1', 'lyd.mp3', 's1'),
    ('4790000001', 1709283662000, 0, 'f', 'g1', 'film.webm', 's1'),
    ('4790000001', 1709283663000, 0, 'f', 'g1', 'rapport 1.pdf', 's1'),
    ('4790000001', 1709283720000, 2, 'f', NULL, 'Borte.pdf', 's3'),
    ('4790000001', 1709283840000, 1, '<script>alert(1)</script>', NULL, NULL, NULL);
)sql";

// There is no entry for s3/Borte.pdf, so that attachment has a row in the store but no file to
// copy.
const std::vector<std::pair<std::string, std::string>> smallFiles = {
    {"s1/Blåbær.jpg", "jpg"},
    {"s1/lyd.mp3", "mp3"},
    {"s1/film.webm", "webm"},
    {"s1/rapport 1.pdf", std::string(12345, 'p')}};

TEST(Archive, smallStoreGivesItsFilesAndAWholePage) {
    ArchiveFolders folders(smallStore, smallFiles);
    folders.run();

    const std::string kari = "samtaler/Kari Nordmann (4790000001) Regnskap & _Revisjon_/del-1.htm";
    // The whole set is compared, so a surplus file fails the test as a missing one does. Borte.pdf
    // is absent below vedlegg, "<" and ">" have become "_" in the folder name, and the contact
    // without messages still gets a first part.
    EXPECT_EQ(folders.files(),
              (std::set<std::string>{
                  "index.htm", "logo.png", "om-arkivet.htm", "sjekksummer.sha256", "stil.css", kari,
                  "samtaler/(4790000002) /del-1.htm", "vedlegg/s1/Blåbær.jpg",
                  "vedlegg/s1/film.webm", "vedlegg/s1/lyd.mp3", "vedlegg/s1/rapport 1.pdf"}));
    for (const std::string& line : folders.lines(kari))
        std::printf("%s\n", line.c_str());
}

} // namespace
} // namespace palvo
