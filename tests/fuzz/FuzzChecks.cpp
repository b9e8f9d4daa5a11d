/*
 * Inspects the folders an export run leaves behind and aborts the process on the first thing that
 * does not fit. checkHandover and checkArchive walk the output tree, pass over the entries they
 * know and call breach on the rest; entries below the copies' folder go to checkCopy, which holds
 * them against the Downloaded folder. checkArchive also collects the paths it meets and compares
 * them with the checksum file in both directions. archivedIds and searchData read a state of the
 * archive, so that checkKept and checkSameSearch can compare one taken before an update with one
 * taken after.
 */
#include "tests/fuzz/FuzzChecks.h"

#include "archive/RecordFiles.h"
#include "export/Sha256.h"
#include "tests/fixtures/FixtureStore.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace palvo::fuzz {

namespace {

namespace fs = std::filesystem;

// The path below the folder with "/" between its names, as the checksum file names files.
std::string relativeOf(const fs::path& file, const fs::path& folder) {
    // Works on the text of the paths alone, without following links, so it also serves for entries
    // that are links.
    return file.lexically_relative(folder).generic_string();
}

// A page cut short lacks the closing tag or the line break after it, so the end of the text is
// enough to tell.
bool endsWithLastLine(const std::string& page, std::string_view lineEnd) {
    return page.ends_with("</html>" + std::string(lineEnd));
}

// A file below the copies' folder must be a copy of Downloaded/<ServerId>/<FileName>, and
// folders there stand for one ServerId each.
void checkCopy(const fs::directory_entry& entry, const fs::path& copies,
               const fs::path& downloaded) {
    const fs::path relative = entry.path().lexically_relative(copies);
    // Counts the names below the copies' folder: "s1" gives 1, a ServerId's folder, and "s1/a.pdf"
    // gives 2, a copy.
    const auto depth = std::distance(relative.begin(), relative.end());
    if (entry.is_directory() && !entry.is_symlink() && depth == 1)
        return;
    // is_regular_file follows links, so a link to a good file would pass without the separate test
    // for links.
    if (!entry.is_regular_file() || entry.is_symlink() || depth != 2)
        breach("not a copy: " + entry.path().string());
    const fs::path source = downloaded / relative;
    std::error_code none;
    if (!fs::is_regular_file(source, none))
        breach("a copy of no downloaded file: " + entry.path().string());
    if (test::readFile(entry.path()) != test::readFile(source))
        breach("a copy unlike its source: " + entry.path().string());
}

// The folder itself gives "." and is not below itself; a neighbour gives a path that begins with
// "..". Whole names are compared, so "vedlegg2" does not count as below "vedlegg".
bool isBelow(const fs::path& path, const fs::path& folder) {
    const std::string relative = relativeOf(path, folder);
    return !relative.empty() && relative != "." && !relative.starts_with("..");
}

// "<digest>  <path>" lines, a path with a backslash or line break escaped behind a leading
// backslash: every listed path with its digest.
std::map<std::string, std::string> checksumsIn(const std::string& text) {
    std::map<std::string, std::string> listed;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            breach("checksum file without its last line break");
        std::string_view line(text.data() + at, end - at);
        at = end + 1;
        // The mark stands before the digest. Taking it off puts the digest at 0 to 63, the two
        // spaces at 64 and the path at 66, as in a plain line.
        const bool escaped = line.starts_with('\\');
        if (escaped)
            line.remove_prefix(1);
        // 67 is 64 digits, two spaces and a path of at least one character; the length is tested
        // first, which keeps substr within the line.
        if (line.size() < 67 || line.substr(64, 2) != "  ")
            breach("checksum line out of form: " + std::string(line));
        std::string path;
        for (std::size_t c = 66; c < line.size(); ++c) {
            // In an escaped line, backslash and "n" become a line break and two backslashes become
            // one; the extra step of c passes over the second character of the pair. A plain line
            // keeps its backslashes as they are.
            if (escaped && line[c] == '\\' && c + 1 < line.size()) {
                path += line[c + 1] == 'n' ? '\n' : line[c + 1];
                ++c;
            } else {
                path += line[c];
            }
        }
        // emplace refuses a path that is already there, which is how a second line for the same
        // file is noticed.
        if (!listed.emplace(path, std::string(line.substr(0, 64))).second)
            breach("listed twice in the checksum file: " + path);
    }
    return listed;
}

// The file's digest from its bytes read at once: the inputs' files are small, and a reader's
// buffer of a megabyte for each would cost more than the hashing.
std::string digestOf(const fs::path& file) {
    Sha256 hash;
    hash.update(test::readFile(file));
    return hexOf(hash.finish());
}

} // namespace

// abort does not unwind the stack, so no destructors run, and callers rely on it never returning:
// they go on without an else.
void breach(const std::string& what) {
    std::fprintf(stderr, "export fuzz target: %s\n", what.c_str());
    std::abort();
}

void checkHandover(const fs::path& output, const fs::path& downloaded) {
    const fs::path exportFolder = output / "Palvo-eksport";
    // Without copies (no Downloaded folder given) the pages are all there may be.
    const fs::path copies = downloaded.empty() ? fs::path() : exportFolder / "vedlegg";
    // With the error code, an output folder that cannot be opened gives no entries instead of an
    // exception, and so no breach.
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(output, none)) {
        // Passing over a folder here does not keep the walk out of it; its entries come up in
        // later rounds.
        if (entry.is_directory() &&
            (entry.path() == exportFolder || (!copies.empty() && entry.path() == copies)))
            continue;
        // Must come before the page test, since a copy keeps its source's name and need not end
        // with ".htm".
        if (!copies.empty() && isBelow(entry.path(), copies)) {
            checkCopy(entry, copies, downloaded);
            continue;
        }
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file() || entry.path().parent_path() != exportFolder ||
            !name.ends_with(".htm"))
            breach("left behind in the output folder: " + entry.path().string());
        if (!endsWithLastLine(test::readFile(entry.path()), "\r\n"))
            breach("page not whole: " + name);
    }
}

void checkClassicPages(const fs::path& output) {
    // The empty path means that no copies are allowed, so a vedlegg folder is itself a breach.
    checkHandover(output, {});
}

void checkArchive(const fs::path& output, const fs::path& downloaded, bool finished) {
    const fs::path archive = output / "Palvo-arkiv";
    const fs::path copies = archive / "vedlegg";
    const fs::path conversations = archive / "samtaler";
    const fs::path search = archive / "sok";
    const fs::path schemas = archive / "skjema";
    // Used twice: these names are allowed directly in the archive folder at any time, and all of
    // them are required once the run has finished.
    static const std::set<std::string> rootFiles = {
        "stil.css", "arkiv.js", "logo.png",   "index.htm",         "om-arkivet.htm",
        "sok.htm",  "sok.js",   "arkiv.json", "sjekksummer.sha256"};
    static const std::set<std::string> schemaFiles = {"arkiv.schema.json", "melding.schema.json"};
    // Only while an update is not complete.
    static const std::string updateMark = "OPPDATERING-IKKE-FULLFORT.txt";
    // The paths that the checksum file has to list, written relative to the archive folder with
    // "/" as in that file.
    std::set<std::string> files;
    std::error_code none;
    for (const auto& entry : fs::recursive_directory_iterator(output, none)) {
        const fs::path& path = entry.path();
        const std::string relative = relativeOf(path, archive);
        // Folders are allowed by place: the fixed ones and those directly in samtaler, whatever
        // their names. Any other folder falls through to the test for regular files and is a
        // breach.
        if (entry.is_directory() && !entry.is_symlink() &&
            (path == archive || path == copies || path == conversations || path == search ||
             path == schemas || path.parent_path() == conversations))
            continue;
        if (isBelow(path, copies)) {
            checkCopy(entry, copies, downloaded);
            // checkCopy also accepts a ServerId's folder, which has no digest and must stay out of
            // the set.
            if (entry.is_regular_file())
                files.insert(relative);
            continue;
        }
        const std::string name = path.filename().string();
        const bool inConversation = path.parent_path().parent_path() == conversations;
        const bool page = inConversation && ((name.starts_with("del-") && name.ends_with(".htm")) ||
                                             name == "deler.htm" || name == "meldinger.jsonl");
        const bool searchData =
            path.parent_path() == search &&
            (name == "samtaler.js" || (name.starts_with("stykke-") && name.ends_with(".js")));
        const bool schema = path.parent_path() == schemas && schemaFiles.contains(name);
        const bool mark = !finished && path.parent_path() == archive && name == updateMark;
        if (!entry.is_regular_file() || entry.is_symlink() ||
            !(page || searchData || schema || mark ||
              (path.parent_path() == archive && rootFiles.contains(name))))
            breach("left behind in the output folder: " + path.string());
        // The mark is not added to the set, so a checksum file that lists it is a breach.
        if (mark)
            continue;
        if (searchData && !test::readFile(path).ends_with(");\n"))
            breach("search data not whole: " + relative);
        if (name.ends_with(".htm")) {
            const std::string text = test::readFile(path);
            if (!endsWithLastLine(text, "\r\n") && !endsWithLastLine(text, "\n"))
                breach("archive page not whole: " + relative);
        }
        // The checksum file cannot hold its own digest.
        if (relative != "sjekksummer.sha256")
            files.insert(relative);
    }

    const fs::path checksumFile = archive / "sjekksummer.sha256";
    if (finished)
        for (const std::string& name : rootFiles)
            if (!fs::exists(archive / name, none))
                breach("a finished archive without " + name);
    // Only an unfinished run gets here without the file, as the loop above requires it of a
    // finished one. If an unfinished run has left one, it must still match.
    if (!fs::exists(checksumFile, none))
        return;
    const std::map<std::string, std::string> listed = checksumsIn(test::readFile(checksumFile));
    for (const std::string& file : files)
        if (!listed.contains(file))
            breach("not in the checksum file: " + file);
    // The loop above finds files that are not listed; this one finds lines without a file, and
    // does so before the digest is taken, so that only files met in the walk are read.
    for (const auto& [file, digest] : listed) {
        if (!files.contains(file))
            breach("in the checksum file but not in the archive: " + file);
        if (digestOf(archive / test::pathOf(file)) != digest)
            breach("wrong digest in the checksum file: " + file);
    }
}

std::set<std::string> archivedIds(const fs::path& output) {
    // One set for all conversations, so an id that occurs in two different folders is a breach as
    // well. Without an archive the set is empty.
    std::set<std::string> ids;
    const fs::path conversations = output / "Palvo-arkiv" / "samtaler";
    std::error_code none;
    for (const auto& folder : fs::directory_iterator(conversations, none))
        for (const RecordEntry& entry :
             readRecordEntries((folder.path() / "meldinger.jsonl").string()))
            if (!ids.insert(entry.id).second)
                breach("an id given twice in the archive: " + entry.id);
    return ids;
}

// Only losses count; ids that are new after the update are accepted.
void checkKept(const std::set<std::string>& before, const std::set<std::string>& after) {
    for (const std::string& id : before)
        if (!after.contains(id))
            breach("an archived entry lost by an update: " + id);
}

std::map<std::string, std::string> searchData(const fs::path& output) {
    std::map<std::string, std::string> files;
    std::error_code none;
    // A missing search folder gives an empty map.
    for (const auto& entry : fs::directory_iterator(output / "Palvo-arkiv" / "sok", none))
        files[entry.path().filename().string()] = test::readFile(entry.path());
    return files;
}

void checkSameSearch(const std::map<std::string, std::string>& before,
                     const std::map<std::string, std::string>& after) {
    // Comparing the maps covers names as well as bytes, so a file added or gone is also a breach.
    if (before != after)
        breach("an update from the same store made other search data");
}

void checkStore(const fs::path& storeFolder, std::string_view bytes) {
    if (test::readFile(storeFolder / "PalvoKVX.db") != bytes)
        breach("the store file changed");
    // Looks at the store folder's own entries only and does not go into Downloaded.
    for (const auto& entry : fs::directory_iterator(storeFolder)) {
        const std::string name = entry.path().filename().string();
        // A reader of a WAL store makes these two, as every reader does; nothing else may appear.
        if (name != "PalvoKVX.db" && name != "Downloaded" && name != "PalvoKVX.db-wal" &&
            name != "PalvoKVX.db-shm")
            breach("left behind in the store folder: " + name);
    }
}

} // namespace palvo::fuzz
