#include "export/AttachmentCopies.h"

#include "export/MessageBlocks.h"
#include "export/PageFile.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"
#include "platform/FileSystem.h"

namespace palvo {

namespace {
constexpr const char* copiesFolder = "vedlegg";
}

AttachmentCopies::AttachmentCopies(std::string dbPath, std::string exportFolder)
    : dbPath_(std::move(dbPath)), exportFolder_(std::move(exportFolder)) {
}

std::string AttachmentCopies::linkFor(const std::string& serverId, const std::string& fileName) {
    const char separator = platform::pathSeparator;
    const std::string folder = exportFolder_ + separator + copiesFolder + separator + serverId;
    const std::string source = attachmentPath(dbPath_, serverId, fileName);
    const std::string target = folder + separator + fileName;
    const platform::FileCopyResult copy = platform::copyFile(source, target);
    using Failure = platform::FileCopyResult::Failure;
    switch (copy.failure) {
    case Failure::source:
        throw Error(fileErrorText("Cannot read", source, copy.code));
    case Failure::target:
        throw Error(fileErrorText("Cannot create", target, copy.code));
    case Failure::write:
        throw Error(fileErrorText("Cannot write", target, copy.code));
    case Failure::none:
        break;
    }
    if (copy.copied) {
        ++totals_.filesCopied;
        totals_.bytesCopied += copy.bytes;
    } else {
        ++totals_.upToDate;
    }
    // A URL path whatever the system's separator; its first part has no colon, so a browser
    // never takes it for a scheme.
    return linkTarget(std::string(copiesFolder) + '/' + serverId + '/' + fileName);
}

} // namespace palvo
