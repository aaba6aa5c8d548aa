#include <QApplication>

#include "endrequests.h"
#include "mainu.h"
#include "startup.h"

#ifndef Q_OS_WIN
#include <csignal>
#endif

#ifdef QT_STATIC
// A shared Qt loads its ICO reader by itself; a static one needs it named here.
#include <QtPlugin>
Q_IMPORT_PLUGIN(QICOPlugin)
#endif

int main(int argc, char *argv[])
{
#ifndef Q_OS_WIN
    // A write past the file size limit (ulimit -f) fails with EFBIG and is said, as any failed
    // write of the settings, the log or the report is; SIGXFSZ's default would kill the program
    // in the write instead, with nothing logged and the settings' lock left behind.
    ::signal(SIGXFSZ, SIG_IGN);
#endif
    // The icon resource lives in the application library and must be registered by the program.
    Q_INIT_RESOURCE(perimonitor);

    QApplication app(argc, argv);
    startUp();

    // A request to end the program (a shutdown, the end of the session bus, kill, Ctrl+C) closes
    // it as its window's close does: the event loop ends and the window's destruction saves the
    // settings. One heard before the loop runs (in a wait of the construction) ends it as soon
    // as it would start. Once a request is heard (taken by the loop or not: a blocking call may
    // hold the loop), or the close has begun, a further one ends the program at once, as the
    // signal's default does: whoever asks again will not wait for the close's waits or its
    // warning box.
    EndRequests endRequests;
    bool endRequested = false;
    QObject::connect(&endRequests, &EndRequests::requested, &app, [&endRequested, &endRequests] {
        endRequests.release();
        endRequested = true;
        QCoreApplication::quit();
    });

    Mainu *window = new Mainu();
    window->show();
    const int code = endRequested ? 0 : app.exec();
    endRequests.release();
    QObject::disconnect(&endRequests, nullptr, nullptr, nullptr);
    delete window;
    return code;
}
