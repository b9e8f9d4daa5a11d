// The desktop's Documents folder as Qt finds it: XDG user dirs, else ~/Documents.
#include "form/DocumentsFolder.h"

#include <QStandardPaths>

namespace palvo {

std::string documentsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation).toStdString();
}

} // namespace palvo
