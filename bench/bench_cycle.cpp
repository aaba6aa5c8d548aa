// The refresh cycle as a user lives through it: the real main window (shown, offscreen) over
// the SQLite ODBC driver on a generated archive of 3000 channels with 8 checks each in the
// period, the report on, the tree page current, the full view. From a click on the refresh
// button until the report's main page is in place, it measures the time taken, the report's
// wall time from the refresh's end to its main page in place, and the largest gap between two
// turns of the GUI thread's event loop: the longest time a posted event waits for delivery (an
// event posted again as soon as it arrives), that is how long the window stops answering at most.
//
//   bench_cycle [cycles, default 5]
//
// Prints the median of the cycles, then every cycle.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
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
#include "reportjob.h"
#include "ui_mainu.h"

namespace {

const int channelCount = 3000;

struct Cycle
{
    double refreshMs = 0;
    double reportMs = 0; // from the refresh's end to the main page in place
    double gapMs = 0;
    double gapFromRefreshEndMs = 0; // where the largest gap began, from the refresh's end
    bool ok = false;
};

// An event that posts itself again as soon as it is delivered, and keeps the longest wait.
class TurnProbe : public QObject
{
public:
    double longestMs = 0;
    double longestEndedAt = 0; // on clock
    const QElapsedTimer *clock = nullptr;
    void start()
    {
        running = true;
        post();
    }
    void stop() { running = false; }

protected:
    bool event(QEvent *e) override
    {
        if (e->type() != type)
            return QObject::event(e);
        const double waited = sincePost.nsecsElapsed() / 1e6;
        if (waited > longestMs) {
            longestMs = waited;
            longestEndedAt = clock ? clock->nsecsElapsed() / 1e6 : 0;
        }
        if (running)
            post();
        return true;
    }

private:
    void post()
    {
        sincePost.start();
        QCoreApplication::postEvent(this, new QEvent(type));
    }
    static inline const QEvent::Type type = QEvent::Type(QEvent::User + 19);
    QElapsedTimer sincePost;
    bool running = false;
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
    TurnProbe probe;
    QElapsedTimer total;
    double refreshEnd = -1;
    bool clicked = false;
    // Queued after the window's own end of the refresh.
    const QMetaObject::Connection ended = QObject::connect(w.thread, &QThread::finished, &loop,
                                                           [&] { refreshEnd = total.nsecsElapsed() / 1e6; });
    // The report's end reaches the window through the runner's signal; this follows it.
    const QMetaObject::Connection reported = QObject::connect(
        w.reportRunner, &ReportRunner::finished, &loop, [&] {
            if (clicked && refreshEnd >= 0 && reportInPlace(w)) {
                c.refreshMs = total.nsecsElapsed() / 1e6;
                c.reportMs = c.refreshMs - refreshEnd;
                c.ok = true;
                loop.quit();
            }
        });
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.start(120000);
    total.start();
    probe.clock = &total;
    probe.start();
    QTimer::singleShot(0, &loop, [&] {
        total.restart();
        clicked = true;
        w.ui->updnow->click();
    });
    loop.exec();
    probe.stop();
    QObject::disconnect(ended);
    QObject::disconnect(reported);
    c.gapMs = probe.longestMs;
    c.gapFromRefreshEndMs = probe.longestEndedAt - probe.longestMs - refreshEnd;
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

    QVector<double> times, gaps, reports;
    QString rounds;
    for (int i = 0; i < cycles; ++i) {
        const Cycle c = runCycle(w);
        if (!c.ok || w.dbError) {
            std::fprintf(stderr, "cycle %d did not end with a report: %s\n", i + 1, qPrintable(w.errorText));
            return 1;
        }
        times << c.refreshMs;
        gaps << c.gapMs;
        reports << c.reportMs;
        rounds += QStringLiteral("  %1/%2/%3@%4")
                      .arg(c.refreshMs, 0, 'f', 1)
                      .arg(c.reportMs, 0, 'f', 1)
                      .arg(c.gapMs, 0, 'f', 1)
                      .arg(c.gapFromRefreshEndMs, 0, 'f', 0);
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
    std::printf("cycle %d channels: click to main page %.1f ms  refresh end to main page %.1f ms  largest "
                "event-loop gap %.1f ms (median), %.1f ms (worst cycle)  (target <= 120)\n",
                channelCount, median(times), median(reports), median(gaps),
                *std::max_element(gaps.begin(), gaps.end()));
    std::printf("cycles (click to main page/refresh end to main page/largest gap, ms):%s\n",
                qPrintable(rounds));
    std::fflush(stdout);
    return QFile::exists(report) ? 0 : 1;
}
