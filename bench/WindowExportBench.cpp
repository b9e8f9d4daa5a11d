// Times the window's export: creates the real main window (APPDATA and HOME chosen by the
// caller decide the store and the output folder), clicks Export once, prints the seconds the
// click took on standard output and quits.
#include "qtwindow/ErrorReport.h"
#include "qtwindow/Unit_FormMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <iostream>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    int status = 0;
    palvo::setErrorPresenter([&status](const QString& text) {
        std::cerr << "palvo-window-bench: " << text.toStdString() << '\n';
        status = 1;
    });
    palvo::TForm1 form;
    form.show();
    auto* exportButton = form.findChild<QPushButton*>(QStringLiteral("Button_Export"));
    if (!exportButton || !exportButton->isEnabled()) {
        std::cerr << "palvo-window-bench: no store where the window looks for it\n";
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    exportButton->click();
    std::cout << clock.nsecsElapsed() / 1e9 << '\n';
    return status;
}
