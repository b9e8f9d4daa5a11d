/*
 * Turns the words of the command line into an Options value and holds the texts that explain them.
 * Parsing runs in one pass from left to right: plain switches are matched first, options with a
 * value go through a shared helper that may step past that value, and values are checked as they
 * are read. Rules between options are tested once, after the pass, so their order on the command
 * line does not matter. Bad input leaves as a UsageError with the text to show. No file is opened
 * here, so a path or contact number is not looked up at this stage.
 */
#include "cli/CommandLine.h"

#include "cli/Console.h"

#include <algorithm>
#include <charconv>
#include <chrono>

namespace palvo::cli {

// The short form, one literal joined from its lines, each with its own line end. A new option has
// to be added here, in helpText() and in parseArguments() by hand, as nothing ties the three
// together.
const char* const usageText =
    "usage: palvo-export [--store FILE] [--output DIR] [--with-attachments] [--index] [--quiet]\n"
    "       palvo-export [--store FILE] [--output DIR] --archive [--part-size N] [--utc]\n"
    "                    [--conversation NUMBER]... [--since DATE] [--until DATE]\n"
    "                    [--no-search] [--quiet]\n"
    "       palvo-export --help | --version\n";

// Builds the text at run time because two passages, the default store and the last part after the
// exit statuses, come from systemHelp. The raw literals print exactly as typed, so indents and
// line breaks in them are part of the output. The std::string around defaultStore gives the first
// + a string operand to join the literal to.
std::string helpText() {
    return R"(NAME
    palvo-export - export Palvo KVX conversations to HTML pages

SYNOPSIS
    palvo-export [--store FILE] [--output DIR] [--with-attachments] [--index]
                 [--quiet]
    palvo-export [--store FILE] [--output DIR] --archive [--part-size N] [--utc]
                 [--conversation NUMBER]... [--since DATE] [--until DATE]
                 [--no-search] [--quiet]
    palvo-export --help | --version

DESCRIPTION
    Reads the Palvo KVX message store read-only and writes one HTML page per
    conversation into the folder "Palvo-eksport" under the output folder,
    exactly as the PalvoWinExport window does. Pages from an earlier export
    with the same names are replaced; a page is written in full or not at all.

    While it runs, a progress line on standard error shows the conversations
    done of all, the messages and files written and the messages per second
    (only when standard error is a terminal). At the end one line on standard
    output gives the totals:

        Samtaler: N  Meldinger: N  Filer: N  Filer på server: N

    With --with-attachments or --archive a second line on standard error
    gives the files and bytes copied, the files already up to date and the
    files that could not be copied, and a line for each of those follows:

        Vedlegg kopiert: N (N byte)  Allerede oppdatert: N  Ikke kopiert: N
        palvo-export: not copied: "FILE": <the reason>

    With --archive it writes the archive edition into the folder
    "Palvo-arkiv" under the output folder instead: HTML5 pages in UTF-8 on
    every system, a long conversation in parts, times in local time with
    their UTC offset, pictures shown and players for audio and video, an
    overview with a filter box, "sok.htm" to search every message and
    attachment name, "om-arkivet.htm" describing the archive, and
    "sjekksummer.sha256" to check every file with "sha256sum -c". Downloaded
    attachments are always copied into the archive.

OPTIONS
    --store FILE
        The message store. Downloaded attachments are looked up in the folder
        "Downloaded" beside it. Default: )" +
           std::string(systemHelp.defaultStore) + R"(
        A store that does not open is named as given, or as found:
            palvo-export: cannot open the store "FILE": <the engine's words>
        Without --store, when neither place holds a store, the message names
        both.

    --output DIR
        The folder under which "Palvo-eksport" is made, with any missing
        parents. Default: your Documents folder.

    --with-attachments
        Copies every downloaded attachment that a page links to into
        "Palvo-eksport/vedlegg/<ServerId>/<FileName>" and links to the copy by
        a relative URL, so that the export folder keeps its attachments
        wherever it is moved or zipped. A copy is written in full or not at
        all and keeps the file's modification time; one already there with
        the same size and time is not copied again. Attachments still on the
        server keep their note. Only regular files are copied, a sparse one
        with its holes. A copy that fails (a named pipe or a device in the
        file's place, a file that cannot be read, a full disk) ends nothing:
        its page shows the file's name and (Ikke kopiert: <reason>), the
        export goes on, and the file is named at the end (exit status 3). A
        file gone between the test and its copy counts as still on the server.

    --index
        After the last page, writes the overview page "Palvo-eksport/index.htm":
        one line per page in the order written, with the contact as a link to
        the page, its numbers of messages and attachments and the UTC times of
        its first and last entry (none for a page without messages).

    --archive
        Writes the archive edition "Palvo-arkiv" instead of the pages of
        "Palvo-eksport" (see above). Into a "Palvo-arkiv" that is there
        already, it updates the archive: it adds what the store has and the
        archive lacks and keeps every entry archived before, also those the
        store no longer has, which are marked "Ikke lenger i
        meldingslageret". Each entry keeps its part and anchor; the record of
        the archive is arkiv.json and samtaler/<folder>/meldinger.jsonl, with
        their JSON Schemas in skjema/. --with-attachments and --index are not
        taken with it: the archive copies its attachments and has an overview
        of its own.

    --part-size N
        With --archive: at least N messages (a whole number from 1 up) on each
        part of a conversation but its last, a message with its attachments
        never split. Default: the archive's own, or 1000 for a new archive; an
        archive keeps the part size it was made with, and another is refused.

    --utc
        With --archive: times in UTC instead of local time. An archive keeps
        the times it was made with: --utc is refused for one in local time.

    --conversation NUMBER
        With --archive: only the conversation with this contact number, as
        the store holds it. Give it once for each conversation wanted;
        without it, every conversation is archived.

    --since DATE, --until DATE
        With --archive: only the messages from the day DATE on, or up to and
        including the day DATE, in local time. DATE is YYYY-MM-DD, for
        example 2024-03-01.

    --no-search
        With --archive: no search page "sok.htm" and no search data "sok/",
        for an archive that is smaller by about the size of its texts.

    --quiet
        No progress line.

    --help
        This text.

    --version
        The program's version.

EXIT STATUS
    0    every conversation was exported
    1    an error ended the export; the message follows "palvo-export: " on
         standard error, and the pages written before it are kept
    2    the arguments were not understood (an unknown option, a value that
         is no number or no date, an option of the archive without --archive),
         or --conversation named a number that no conversation of the store
         has, or --part-size or --utc differ from the archive's own (nothing
         is written then)
    3    every conversation was exported, but some attachments could not be
         copied: each is named on standard error after the totals
)" + systemHelp.stopStatus;
}

namespace {

// "--name VALUE" or "--name=VALUE"; advances past the value.
std::optional<std::string> valueOf(const std::string& name,
                                   const std::vector<std::string>& arguments, std::size_t& at) {
    // Stays bound to the option's own word even after the index moves on below.
    const std::string& argument = arguments[at];
    if (argument == name) {
        // Tested before the index is advanced, so an option that ends the command line throws
        // instead of reading past the vector.
        if (at + 1 == arguments.size())
            throw UsageError{name + " needs a value"};
        // The next word is taken as it stands, even if it begins with dashes. The caller's index
        // now rests on the value and its loop steps on from there: for "--store a.db" at 0 and 1,
        // at becomes 1 and the next word read is 2.
        return arguments[++at];
    }
    // The "=" belongs to the compared prefix, so a longer word that merely starts with the name
    // does not match. Only the first "=" separates: "--store=a=b" gives "a=b", and "--store="
    // gives an empty string, which still counts as a match.
    if (argument.rfind(name + "=", 0) == 0)
        return argument.substr(name.size() + 1);
    // No match leaves the index untouched, which lets parseArguments() try one name after another
    // on the same word.
    return std::nullopt;
}

// Accepts the text only if from_chars uses all of it: "500" gives 500, while "12k" stops early at
// the k, "2147483648" reports out of range and "0" fails the lower bound. The empty test comes
// first because front() must not be called on an empty string.
std::int32_t partSizeOf(const std::string& text) {
    std::int32_t size = 0;
    const char* const end = text.data() + text.size();
    const auto [stop, fault] = std::from_chars(text.data(), end, size);
    // from_chars takes a minus sign; a count is digits only.
    if (text.empty() || text.front() == '-' || fault != std::errc() || stop != end || size < 1)
        throw UsageError{"--part-size needs a whole number from 1 to 2147483647, not '" + text +
                         "'"};
    return size;
}

// Checks in three steps that rely on each other: the length makes the fixed positions readable,
// the digit test makes the conversions certain to succeed, and the calendar test then judges the
// numbers.
bool isCalendarDate(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    // The eight digit positions, leaving out the dashes at 4 and 7.
    for (std::size_t at : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[at] < '0' || text[at] > '9')
            return false;
    // std::stoi throws on text without digits, so this may only run after the loop above has
    // passed.
    const auto number = [&text](std::size_t at, std::size_t digits) {
        return static_cast<unsigned>(std::stoi(text.substr(at, digits)));
    };
    const std::chrono::year_month_day day{std::chrono::year(static_cast<int>(number(0, 4))),
                                          std::chrono::month(number(5, 2)),
                                          std::chrono::day(number(8, 2))};
    // Knows the length of each month and leap years: 2024-02-29 passes, 2023-02-29 and 2024-13-01
    // do not.
    return day.ok();
}

// Returns the text unchanged rather than a parsed date; its fixed shape is what lets
// checkCombination() compare two dates as strings.
std::string dateOf(const std::string& name, const std::string& text) {
    if (!isCalendarDate(text))
        throw UsageError{name + " needs a date YYYY-MM-DD, not '" + text + "'"};
    return text;
}

// The options that only the archive takes, each named once in the order first given.
void noteArchiveOption(std::vector<std::string>& given, const std::string& name) {
    if (std::find(given.begin(), given.end(), name) == given.end())
        given.push_back(name);
}

// Needs the finished Options, since --archive may come after the options that depend on it. With
// several such options and no --archive, the message names the first one given.
void checkCombination(const Options& options, const std::vector<std::string>& archiveOnly) {
    if (!options.archive && !archiveOnly.empty())
        throw UsageError{archiveOnly.front() + " is only taken with --archive"};
    if (options.archive && options.withAttachments)
        throw UsageError{"--with-attachments is not taken with --archive, which always copies "
                         "the attachments"};
    if (options.archive && options.index)
        throw UsageError{"--index is not taken with --archive, which has an overview of its own"};
    // With four-digit years and zero-padded months and days, string order is date order:
    // "2024-03-01" sorts after "2024-02-28". Equal dates pass and select a single day.
    if (options.since && options.until && *options.since > *options.until)
        throw UsageError{"--since " + *options.since + " is after --until " + *options.until};
}

} // namespace

// Throws UsageError at the first word it cannot accept, so the caller gets either a complete
// Options or none. A single-valued option given twice keeps its last value.
Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    std::vector<std::string> archiveOnly;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        // The order of the tests is free of side effects until one matches, because valueOf()
        // moves the index only on a match. Switches are compared whole, so "--quiet=1" ends up as
        // an unknown argument.
        const std::string& argument = arguments[at];
        if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--with-attachments") {
            options.withAttachments = true;
        } else if (argument == "--index") {
            options.index = true;
        } else if (argument == "--help" || argument == "-h") {
            // Only sets a flag; the words after it are still parsed and can still throw. The same
            // holds for --version.
            options.help = true;
        } else if (argument == "--version") {
            options.version = true;
        } else if (argument == "--archive") {
            options.archive = true;
        } else if (argument == "--utc") {
            options.utc = true;
            noteArchiveOption(archiveOnly, argument);
        } else if (argument == "--no-search") {
            options.search = false;
            noteArchiveOption(archiveOnly, argument);
        } else if (auto store = valueOf("--store", arguments, at)) {
            options.store = std::move(store);
        } else if (auto output = valueOf("--output", arguments, at)) {
            options.output = std::move(output);
        } else if (auto size = valueOf("--part-size", arguments, at)) {
            // The name is noted as a literal because argument may read "--part-size=500", which
            // would put the value into the message and defeat the test for repeats.
            options.partSize = partSizeOf(*size);
            noteArchiveOption(archiveOnly, "--part-size");
        } else if (auto number = valueOf("--conversation", arguments, at)) {
            if (number->empty())
                throw UsageError{"--conversation needs a contact number"};
            // Adds to the list instead of replacing, so each --conversation contributes one
            // number, in the order given.
            options.conversations.push_back(std::move(*number));
            noteArchiveOption(archiveOnly, "--conversation");
        } else if (auto since = valueOf("--since", arguments, at)) {
            options.since = dateOf("--since", *since);
            noteArchiveOption(archiveOnly, "--since");
        } else if (auto until = valueOf("--until", arguments, at)) {
            options.until = dateOf("--until", *until);
            noteArchiveOption(archiveOnly, "--until");
        } else {
            // Also reached by a stray word that follows no option, as there are no positional
            // arguments.
            throw UsageError{"unknown argument '" + argument + "'"};
        }
    }
    checkCombination(options, archiveOnly);
    return options;
}

} // namespace palvo::cli
