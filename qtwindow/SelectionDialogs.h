// The Qt window's two choosing dialogs, which it shows for the form logic, behind one interface
// so that tests can answer them; QtSelectionDialogs shows the toolkit's real dialogs.
#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace palvo {

struct StoreFileDialogSettings {
    QString initialFolder;
    QString fileName;
    QString title;
    QString filter; // "description (pattern)"
};

class SelectionDialogs {
public:
    virtual ~SelectionDialogs() = default;
    // The full file name chosen or typed (it need not exist); nothing on Cancel.
    virtual std::optional<QString> chooseStoreFile(QWidget* owner,
                                                   const StoreFileDialogSettings& settings) = 0;
    // The chosen folder as the dialog gives it; nothing on Cancel. The start folder is
    // preselected when it names an existing folder.
    virtual std::optional<QString> chooseFolder(QWidget* owner, const QString& text,
                                                const QString& startFolder) = 0;
};

class QtSelectionDialogs : public SelectionDialogs {
public:
    std::optional<QString> chooseStoreFile(QWidget* owner,
                                           const StoreFileDialogSettings& settings) override;
    std::optional<QString> chooseFolder(QWidget* owner, const QString& text,
                                        const QString& startFolder) override;
};

} // namespace palvo
