// The refresh cycle as a user lives through it: the real main window (shown, offscreen) over
// the SQLite ODBC driver on a generated archive of 3000 channels with 8 checks each in the
// period, the report on, the tree page current, the full view. From a click on the refresh
// button until the report's main page is in place, it measures the time taken and the largest
// lateness of a 10 ms timer of the GUI thread: how long the window stops answering at most.
//
//   bench_cycle [cycles, default 5]
//
// Prints the median of the cycles, then every cycle.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "appglobals.h"
#include "archive.h"
#include "benchstats.h"
#include "dbthread.h"
#include "mainu.h"
#include "odbcenv.h"
#include "programdir.h"
#include "startup.h"
#include "ui_mainu.h"

namespace {

const int channelCount = 3000;

struct Cycle
{
    double refreshMs = 0;
    double stallMs = 0;
    bool ok = false;
};

// Idle: no refresh runs, its end has reached the window and the report is in place.
bool reportInPlace(Mainu &w)
{
    return !w.thread->busy && !w.thread->isRunning() && w.ui->updnow->isEnabled() && w.htmlOk;
}

// One click on the refresh button, then the event loop until the report is in place.
Cycle runCycle(Mainu &w)
{
    Cycle c;
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(10);
    QElapsedTimer sinceTick, total;
    bool clicked = false;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        c.stallMs = std::max(c.stallMs, sinceTick.nsecsElapsed() / 1e6 - 10.0);
        sinceTick.restart();
        if (clicked && reportInPlace(w)) {
            c.refreshMs = total.nsecsElapsed() / 1e6;
            c.ok = true;
            loop.quit();
        } else if (total.elapsed() > 120000) {
            loop.quit();
        }
    });
    total.start();
    sinceTick.start();
    tick.start();
    QTimer::singleShot(0, &loop, [&] {
        total.restart();
        clicked = true;
        w.ui->updnow->click();
    });
    loop.exec();
    tick.stop();
    return c;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(perimonitor);
    const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;

    OdbcTestEnv env;
    if (!env.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(env.errorString()));
        return 1;
    }
    startUp();

    // 500 stations x 2 location codes x 3 channels; checks every 15 minutes, so a period of
    // 2 hours holds 8 checks of every channel.
    ArchiveSpec layout;
    layout.locations = 2;
    layout.channels = 3;
    layout.stations = channelCount / (layout.locations * layout.channels);
    layout.end = QDateTime::currentDateTimeUtc().addSecs(-60);
    layout.hours = 3;
    layout.gapEvery = 7;
    const ArchiveGenerator gen(layout);
    QString error;
    const QString file = env.filePath(QStringLiteral("cycle.db"));
    if (!gen.writeSqliteFile(file, &error) || !env.addSqliteDsn(QStringLiteral("cycle"), file)) {
        std::fprintf(stderr, "cannot build the SQLite archive: %s\n", qPrintable(error));
        return 1;
    }

    ProgramDir programDir;
    if (!programDir.isValid())
        return 1;
    const QString report = programDir.path(QStringLiteral("zrd_statis.htm"));
    // Defaults but for the report (on), the view (all checks) and the page (the tree); the
    // password is in the file so that no credential store is asked.
    if (!programDir.writeIni("crhtml=true\nviewtype=0\ntab=1\n", "user=\npassword=x\n", "cycle"))
        return 1;

    Mainu w;
    w.show();
    // The first refresh starts with the window; wait until its report is in place.
    QElapsedTimer wait;
    wait.start();
    while (!reportInPlace(w) && wait.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (!reportInPlace(w) || w.dbError) {
        std::fprintf(stderr, "the first refresh did not end with a report: %s\n", qPrintable(w.errorText));
        return 1;
    }

    QVector<double> times, stalls;
    QString rounds;
    for (int i = 0; i < cycles; ++i) {
        const Cycle c = runCycle(w);
        if (!c.ok || w.dbError) {
            std::fprintf(stderr, "cycle %d did not end with a report: %s\n", i + 1, qPrintable(w.errorText));
            return 1;
        }
        times << c.refreshMs;
        stalls << c.stallMs;
        rounds += QStringLiteral("  %1/%2").arg(c.refreshMs, 0, 'f', 1).arg(c.stallMs, 0, 'f', 1);
        // A short pause, as between two refreshes.
        QElapsedTimer pause;
        pause.start();
        while (pause.elapsed() < 300)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    const ResultSize size = resultSize(w.stations);
    std::printf(
        "bench_cycle: main window (offscreen) over SQLite ODBC, %d channels, %d checks read, full view, "
        "report on, tree page current; median of %d cycles\n",
        size.channels, size.checks, cycles);
    std::printf("cycle %d channels: refresh %.1f ms  largest stall %.1f ms  (target <= 120)\n", channelCount,
                median(times), median(stalls));
    std::printf("cycles (refresh/largest stall, ms):%s\n", qPrintable(rounds));
    std::fflush(stdout);
    return QFile::exists(report) ? 0 : 1;
}
