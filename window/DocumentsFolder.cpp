/*
 * Asks Qt for the user's Documents location and returns it as UTF-8.
 */
#include "window/DocumentsFolder.h"

#include <QStandardPaths>

namespace palvo {

std::string documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace palvo
