#include <QApplication>

#include "startup.h"

int main(int argc, char *argv[])
{
    // The icon resource lives in the application library and must be registered by the program.
    Q_INIT_RESOURCE(perimonitor);

    QApplication app(argc, argv);
    startUp();

    // The main window goes here: construct Mainu with no parent, show it, run app.exec(),
    // delete the window when the loop ends and return the loop's exit code.
    return 0;
}
