#include "cli/CommandLine.h"

#include "cli/Console.h"

namespace palvo::cli {

const char* const usageText =
    "usage: palvo-export [--store FILE] [--output DIR] [--with-attachments] [--index] [--quiet]\n"
    "       palvo-export --help | --version\n";

std::string helpText() {
    return R"(NAME
    palvo-export - export Palvo KVX conversations to HTML pages

SYNOPSIS
    palvo-export [--store FILE] [--output DIR] [--with-attachments] [--index]
                 [--quiet]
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

    With --with-attachments a second line on standard error gives the files
    and bytes copied and the files already up to date:

        Vedlegg kopiert: N (N byte)  Allerede oppdatert: N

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
        server keep their note. A copy that fails ends the export with a
        message naming the file.

    --index
        After the last page, writes the overview page "Palvo-eksport/index.htm":
        one line per page in the order written, with the contact as a link to
        the page, its numbers of messages and attachments and the UTC times of
        its first and last entry (none for a page without messages).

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
    2    the arguments were not understood
)" + systemHelp.stopStatus;
}

namespace {

// "--name VALUE" or "--name=VALUE"; advances past the value.
std::optional<std::string> valueOf(const std::string& name,
                                   const std::vector<std::string>& arguments, std::size_t& at) {
    const std::string& argument = arguments[at];
    if (argument == name) {
        if (at + 1 == arguments.size())
            throw UsageError{name + " needs a value"};
        return arguments[++at];
    }
    if (argument.rfind(name + "=", 0) == 0)
        return argument.substr(name.size() + 1);
    return std::nullopt;
}

} // namespace

Options parseArguments(const std::vector<std::string>& arguments) {
    Options options;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "--quiet")
            options.quiet = true;
        else if (argument == "--with-attachments")
            options.withAttachments = true;
        else if (argument == "--index")
            options.index = true;
        else if (argument == "--help" || argument == "-h")
            options.help = true;
        else if (argument == "--version")
            options.version = true;
        else if (auto store = valueOf("--store", arguments, at))
            options.store = std::move(store);
        else if (auto output = valueOf("--output", arguments, at))
            options.output = std::move(output);
        else
            throw UsageError{"unknown argument '" + argument + "'"};
    }
    return options;
}

} // namespace palvo::cli
