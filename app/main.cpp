// Program start: the application object and the main window. The program takes no arguments:
// the toolkit is handed the program name alone, so that none of its own options
// (-platform, -style, -stylesheet, -reverse, ...) changes or stops the program.
#include "app/PalvoApplication.h"
#include "qtwindow/Unit_FormMain.h"

int main(int argc, char** argv) {
    char fallbackName[] = "PalvoWinExport";
    char* toolkitArguments[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    int toolkitArgumentCount = 1;
    palvo::PalvoApplication application(toolkitArgumentCount, toolkitArguments);
    palvo::TForm1 Form1;
    Form1.show();
    return application.exec();
}
