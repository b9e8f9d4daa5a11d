#include "app/PalvoApplication.h"

#include "qtwindow/ErrorReport.h"

namespace palvo {

PalvoApplication::PalvoApplication(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("PalvoWinExport"));
    // The title is the error report's caption. It is not set as the display name, which the
    // X11 platform would append to the window caption.
}

bool PalvoApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportCurrentException();
        return false;
    }
}

} // namespace palvo
