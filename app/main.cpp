#include <QApplication>

#include "mainu.h"
#include "startup.h"

#ifdef QT_STATIC
// A shared Qt loads its ICO reader by itself; a static one needs it named here.
#include <QtPlugin>
Q_IMPORT_PLUGIN(QICOPlugin)
#endif

int main(int argc, char *argv[])
{
    // The icon resource lives in the application library and must be registered by the program.
    Q_INIT_RESOURCE(perimonitor);

    QApplication app(argc, argv);
    startUp();

    Mainu *window = new Mainu();
    window->show();
    const int code = app.exec();
    delete window;
    return code;
}
