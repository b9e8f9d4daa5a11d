#include "qtwindow/SelectionDialogs.h"

#include "qtwindow/WindowPlacement.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QScreen>
#include <QWidget>

namespace palvo {

std::optional<QString>
QtSelectionDialogs::chooseStoreFile(QWidget* owner, const StoreFileDialogSettings& settings) {
    // Qt's own dialog: its name filter ignores letter case, which the desktop's may not.
    QFileDialog dialog(owner, settings.title, settings.initialFolder, settings.filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(settings.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

std::optional<QString> QtSelectionDialogs::chooseFolder(QWidget* owner, const QString& text,
                                                        const QString& startFolder) {
    QFileDialog dialog(owner, text);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The text stands above the folder tree as well as in the caption.
    dialog.setLabelText(QFileDialog::LookIn, text);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    const QFileInfo start(startFolder);
    if (!startFolder.isEmpty() && start.isDir()) {
        dialog.setDirectory(start.absolutePath());
        dialog.selectFile(start.absoluteFilePath());
    }
    // On the monitor nearest the main window, over the monitor's full area.
    if (owner && owner->screen())
        centreWhenFirstShown(dialog, owner->screen()->geometry());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QDir::toNativeSeparators(dialog.selectedFiles().constFirst());
}

} // namespace palvo
