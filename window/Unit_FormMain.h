// The main window: store file and output folder, the Export and Close buttons and the status
// bar with the export counters.
#pragma once

#include "export/Clock.h"
#include "export/Counters.h"
#include "store/Connection.h"
#include "window/SelectionDialogs.h"

#include <QWidget>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace palvo {

class StatusPanels;

class TForm1 : public QWidget {
    Q_OBJECT
public:
    // Builds the window and runs FormCreate; the dialogs default to the toolkit's own.
    explicit TForm1(std::unique_ptr<SelectionDialogs> dialogs = {});
    ~TForm1() override;

    void UpdateStatusbar();

    ExportCounters counters;
    std::string dbPath;     // the folder that holds the store file
    std::string outputPath; // the folder under which the export folder is made
    Clock clock;            // the page footers' clock and the regional formats

private:
    void buildControls();
    void FormCreate();
    void Button_FindDBClick();
    void Button_FindOutputClick();
    void Button_ExportClick();
    void Button_CloseClick();
    void connectDB();
    void ConvertDBtoHTML();

    std::string storeFile() const;
    void setStatusMessage(const QString& text);
    void showCounters(const ExportCounters& shown);
    void connectClick(QPushButton* button, void (TForm1::*handler)());

    QFrame* Panel_Right = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* EditDBname = nullptr;
    QPushButton* Button_FindDB = nullptr;
    QLineEdit* EditOutput = nullptr;
    QPushButton* Button_FindOutput = nullptr;
    QPushButton* Button_Export = nullptr;
    QPushButton* Button_Close = nullptr;
    StatusPanels* StatusBar1 = nullptr;

    Connection FDConnection1;
    std::unique_ptr<SelectionDialogs> dialogs_;
    std::string connectionError_; // the failure text of the last open, shown after connectDB
    bool exporting_ = false;
};

} // namespace palvo
