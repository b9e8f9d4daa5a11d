// The window's choices in an INI file Dalmund/PalvoWinExport.conf in the user's configuration
// folder (XDG_CONFIG_HOME, else ~/.config), where QSettings keeps an organisation's program.
#include "form/WindowSettings.h"

#include <QSettings>
#include <QStandardPaths>

namespace palvo {

namespace {

const QString archiveKey = QStringLiteral("archive");

// Named by its file, found afresh at every use: QSettings's own organisation lookup keeps the
// folder it found first for the rest of the process.
QSettings settingsFile() {
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                QStringLiteral("/Dalmund/PalvoWinExport.conf"),
            QSettings::IniFormat};
}

} // namespace

bool archiveChosen() {
    return settingsFile().value(archiveKey, false).toBool();
}

void rememberArchiveChoice(bool chosen) {
    settingsFile().setValue(archiveKey, chosen);
}

} // namespace palvo
