// The arguments of palvo-export.
#pragma once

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
