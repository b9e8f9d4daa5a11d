#include "app/Unit_Common.h"

#include "platform/FileSystem.h"
#include "resources/Version.h"

#include <QStandardPaths>

namespace palvo {

std::string GetAppVersion() {
    return std::to_string(version::fileMajor) + '.' + std::to_string(version::fileMinor) + '.' +
           std::to_string(version::fileRelease) + " (" + std::to_string(version::fileBuild) + ')';
}

std::string clientStoreFolder(const std::string& base) {
    const char separator = platform::pathSeparator;
    return base + separator + "Dalmund" + separator + "Palvo KVX";
}

std::string documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

std::string errorReportText(const std::string& message) {
    // In UTF-8 the last byte of a character beyond ASCII is above the full stop, as its code is.
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

} // namespace palvo
