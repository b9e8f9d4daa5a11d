// The main window in Qt: the controls of the store file and output folder rows, the archive
// check box, the Export and Close buttons and the status bar, drawn for the form logic that it
// inherits.
#pragma once

#include "form/FormView.h"
#include "form/MainFormLogic.h"
#include "qtwindow/SelectionDialogs.h"

#include <QWidget>
#include <memory>
#include <string>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvo {

class StatusPanels;

// The fields, FormCreate, the handlers and UpdateStatusbar are the logic's; the window builds
// the controls, shows what the logic writes and hands it the clicks.
class TForm1 : public QWidget, private FormView, public MainFormLogic {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate; the dialogs default to the toolkit's own.
    explicit TForm1(std::unique_ptr<SelectionDialogs> dialogs = {});
    ~TForm1() override;

private:
    void buildControls();
    void connectClick(QPushButton* button, void (MainFormLogic::*handler)());
    QPushButton* buttonFor(FormButton which) const;
    QLineEdit* editFor(FormEdit which) const;

    void setCaption(const std::string& caption) override;
    void setEditText(FormEdit which, const std::string& text) override;
    std::string editText(FormEdit which) const override;
    bool archiveChecked() const override;
    void setArchiveChecked(bool checked) override;
    void setButtonEnabled(FormButton which, bool enabled) noexcept override;
    void setPanelText(int panel, const std::string& text) noexcept override;
    std::optional<std::string> chooseStoreFile(const FileOpenSettings& settings) override;
    std::optional<std::string> chooseFolder(const FolderBrowseSettings& settings) override;
    bool askYesNo(const std::string& text) override;
    bool openInDefaultProgram(const std::string& file) override;
    void processPendingEvents() override;
    void closeWindow() override;

    QFrame* Panel_Right = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditDBname = nullptr;
    QPushButton* Button_FindDB = nullptr;
    QLineEdit* EditOutput = nullptr;
    QPushButton* Button_FindOutput = nullptr;
    QCheckBox* CheckBox_Archive = nullptr;
    QPushButton* Button_Export = nullptr;
    QPushButton* Button_Close = nullptr;
    StatusPanels* StatusBar1 = nullptr;

    std::unique_ptr<SelectionDialogs> dialogs_;
};

} // namespace palvo
