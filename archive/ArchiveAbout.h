// The page om-arkivet.htm: what the archive is, when and by what it was made and updated, from
// which store, in which time zone, what it holds, and how a receiver checks that nothing was
// changed.
#pragma once

#include "archive/ArchiveRecord.h"
#include "export/PageLines.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace palvo {

struct ArchiveDescription {
    std::string madeAt;
    std::string program;
    std::string storeFile;
    std::optional<std::uint64_t> storeSize;
    std::string storeDigest; // or why it could not be read
    std::string zone;
    std::int64_t conversations = 0;
    std::int64_t messages = 0;
    std::int64_t attachments = 0;
    std::int64_t kept = 0;              // entries the store no longer has
    std::int64_t conversationsGone = 0; // conversations the store no longer has
    std::int64_t filesCopied = 0;
    std::uint64_t bytesCopied = 0;
    std::int64_t upToDate = 0;
    std::int64_t notCopied = 0; // named only where there are any
    std::int32_t partSize = 0;
    std::string selection;
    bool search = true;                           // whether the archive has its search page
    const std::vector<RecordRun>* runs = nullptr; // every run, oldest first
    // While an update is under way: when it began. The page says that it is not complete.
    std::optional<std::string> updateBegun;
};

PageLines aboutPage(const ArchiveDescription& description);

} // namespace palvo
