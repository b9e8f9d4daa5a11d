// The arguments of palvo-export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo::cli {

struct Options {
    std::optional<std::string> store;  // the store file; default: where the window finds it
    std::optional<std::string> output; // the output folder; default: the Documents folder
    bool withAttachments = false;      // downloaded attachments copied beside the pages
    bool index = false;                // an overview page index.htm
    bool quiet = false;
    bool help = false;
    bool version = false;

    // The archive edition "Palvo-arkiv" in place of the pages of "Palvo-eksport". The options
    // after it are taken only together with it.
    bool archive = false;
    // Messages per part of a conversation, at least 1; none: the archive's own, or 1000.
    std::optional<std::int32_t> partSize;
    bool utc = false;   // times in UTC rather than local time (or the archive's own)
    bool search = true; // the search page and its data
    // Only these conversations, each by its contact number as stored; empty: all of them.
    std::vector<std::string> conversations;
    // The first and the last day of local time whose messages are kept, both included: a real
    // calendar date as "YYYY-MM-DD", so that the text's order is the days' order.
    std::optional<std::string> since;
    std::optional<std::string> until;

    friend bool operator==(const Options&, const Options&) = default;
};

// Raised for arguments the command does not take; the message names the fault.
struct UsageError {
    std::string message;
};

Options parseArguments(const std::vector<std::string>& arguments);

extern const char* const usageText;
// The manual, with the parts that differ between the systems.
std::string helpText();

} // namespace palvo::cli
