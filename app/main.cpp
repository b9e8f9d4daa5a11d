// Program start: the application object and the main window; command-line arguments are ignored.
#include "app/PalvoApplication.h"
#include "window/Unit_FormMain.h"

int main(int argc, char** argv) {
    palvo::PalvoApplication application(argc, argv);
    palvo::TForm1 Form1;
    Form1.show();
    return application.exec();
}
