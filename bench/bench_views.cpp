// The tree page and the HTML report for 3000 channels with 8 checks each, against floors
// measured in the same run:
//   tree   - the same items with the same texts, made by the same text routines and inserted
//            the same way, but without colours; for comparison also the bare widget work
//            (the finished texts handed in, nothing computed);
//   report - the report's job, from writeHtml to its main page in place, against plain writes
//            of the same bytes to the same number of files, each to a temporary name and then
//            renamed over the old file, as the report puts its pages in place.
//   burst  - the span in which the live main page links pages of another refresh: from the first
//            channel page renamed over an old one until the new main page is in place, each
//            rename as the disk takes it and with each rename made 25 ms slower (one round).
// Each figure is the best of several rounds; the report's line also gives the median ratio.
//
//   bench_views [rounds, default 5] [folder: keeps the last report and a listing of the tree]
#include "appglobals.h"
#include "benchstats.h"
#include "dbthread.h"
#include "filereplace.h"
#include "formatsettings.h"
#include "htmlreport_p.h"
#include "mainu.h"
#include "programdir.h"
#include "startup.h"
#include "tabpages.h"
#include "ui_mainu.h"
#include "viewrules.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

int rounds = 5;

QVector<StationEntry> bigResult()
{
    QVector<StationEntry> stations;
    const QDateTime start(QDate(2026, 12, 14), QTime(8, 0), Qt::UTC);
    const QDateTime end = start.addSecs(7200);
    for (int s = 0; s < 300; ++s) {
        StationEntry st;
        st.sta = QStringLiteral("ST%1").arg(s, 3, 10, QLatin1Char('0'));
        for (int l = 0; l < 2; ++l) {
            LocationEntry loc;
            loc.lcode = l == 0 ? QString() : QStringLiteral("00");
            for (int c = 0; c < 5; ++c) {
                ChannelEntry ch;
                ch.chan = QStringLiteral("BH") + QLatin1Char("ZNE12"[c]);
                const int n = s * 10 + l * 5 + c;
                ch.gapCount = n % 7 == 0 ? -2 : n % 4;
                ch.gapLength = (n % 97) * 13.5;
                ch.periodStart = start;
                ch.periodEnd = end;
                for (int k = 0; k < 8; ++k) {
                    CheckEntry e;
                    // One check run every 15 minutes reaches the channels within a few seconds.
                    e.checktime = start.addSecs(900 * k + n % 5);
                    const int lag = 17 + (n * 7 + k * 31) % 600;
                    e.maxtime = (n + k) % 23 == 0 ? QDateTime() : e.checktime.addSecs(-lag);
                    e.maxitime = 1797000000.0 + n + k + 0.1 * ((n + k) % 10);
                    e.state = (n + k) % 11 == 0 ? 0 : ((n + k) % 37 == 0 ? 2 : 1);
                    ch.checks.append(e);
                }
                loc.channels.append(ch);
            }
            st.locations.append(loc);
        }
        stations.append(st);
    }
    return stations;
}

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// The floor of one page: its bytes to a temporary name, then renamed over the old file.
void writeReplacing(const QString &path, const QByteArray &bytes)
{
    const QString temporary = path + ".tmp";
    {
        QFile f(temporary);
        f.open(QIODevice::WriteOnly | QIODevice::Text);
        f.write(bytes);
    }
    replaceFile(temporary, path);
}

// writeHtml as the window calls it, then the event loop until its job has ended: the report's
// wall time from its start to the main page in place.
bool writeHtmlAndWait(Mainu &w)
{
    w.writeHtml();
    while (w.reportRunner->isRunning())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return w.htmlOk;
}

// The report's pages in its folder (its lock file, which stays, is not one).
QStringList reportPages(const QString &reportDir)
{
    return QDir(reportDir).entryList({QStringLiteral("*.htm")}, QDir::Files);
}

// Writes the report once (the pages the first round finds in place) and lists its pages.
QStringList reportFiles(Mainu &w, const QString &reportDir)
{
    w.htmlOk = false;
    writeHtmlAndWait(w);
    return reportPages(reportDir);
}

double ms(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

// One report over the one in place, each rename delayed by delayMs: the span from the first
// channel page's rename until the main page is in place, in ms; negative when not written.
double burstSpan(const QVector<StationEntry> &stations, const ReportOptions &options, int delayMs)
{
    ReportControl control;
    ReportHooks hooks;
    QElapsedTimer t;
    double first = -1;
    hooks.beforeRename = [&](const QString &) {
        if (delayMs)
            QThread::msleep(delayMs);
        if (first < 0)
            first = ms(t);
    };
    t.start();
    if (writeReportPages(stations, false, QString(), options, &control, hooks) != ReportOutcome::Written)
        return -1;
    return ms(t) - first;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(perimonitor);
    startUp();
    ProgramDir dir;
    if (!dir.isValid())
        return 1;
    for (const char *name : {"odbcinst.ini", "odbc.ini", "user-odbc.ini"}) {
        QFile f(dir.path(name));
        f.open(QIODevice::WriteOnly);
    }
    qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
    qputenv("ODBCINI", dir.path("user-odbc.ini").toLocal8Bit());
    // With a folder named, the report of the last round and a listing of the tree stay there.
    const QString keep = argc > 2 ? QDir(QString::fromLocal8Bit(argv[2])).absolutePath() : QString();
    if (argc > 1)
        rounds = std::max(1, std::atoi(argv[1]));
    QDir(dir.path()).mkdir("report");
    QDir(dir.path()).mkdir("floor");
    if (!keep.isEmpty() && !QDir().mkpath(keep + "/report"))
        return 1;
    const QString reportDir = keep.isEmpty() ? dir.path("report") : keep + "/report";
    const QString floorDir = dir.path("floor");
    {
        QSettings ini(dir.ini(), QSettings::IniFormat);
        ini.setValue("database/odbc", "no-such-source");
        ini.setValue("global/crhtml", true);
        ini.setValue("global/htmlfile", reportDir + "/zrd_statis.htm");
        ini.setValue("global/autoupdunit", 0);
        ini.setValue("global/viewtype", 0);
        ini.setValue("global/chcolor", 1);
        ini.setValue("global/tab", 1);
        ini.setValue("global/htmhead", true);
        ini.setValue("global/clmn1", 4);
        ini.setValue("global/clmn2", 4);
    }

    Mainu w;
    QElapsedTimer wait;
    wait.start();
    // The first refresh (it fails: no such data source) and the report of its error page.
    while ((w.thread->isRunning() || w.thread->busy || w.reportRunner->isRunning())
           && wait.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
    w.tabPages->setCurrentPage(1);
    // A new tree, as a refresh makes it.
    ++w.treeGeneration;
    w.stations = bigResult();
    w.dbError = false;

    const ResultSize size = resultSize(w.stations);

    // Tree.
    QTreeWidget *tree = w.ui->treeWidget;
    double treeBest = 1e300, treeFloor = 1e300, bareFloor = 1e300;
    QStringList lineTexts;
    QVector<QStringList> childTexts;
    for (int r = 0; r < rounds; ++r) {
        w.treeOk = false;
        QElapsedTimer t;
        t.start();
        w.fillTree();
        treeBest = std::min(treeBest, ms(t));
        if (lineTexts.isEmpty()) {
            for (int i = 0; i < tree->topLevelItemCount(); ++i) {
                QTreeWidgetItem *item = tree->topLevelItem(i);
                lineTexts << item->text(0);
                QStringList kids;
                for (int c = 0; c < item->childCount(); ++c)
                    kids << item->child(c)->text(0);
                childTexts << kids;
            }
        }

        t.restart();
        tree->clear();
        {
            CheckTextWriter texts;
            QList<QTreeWidgetItem *> lines;
            for (const StationEntry &st : w.stations)
                for (const LocationEntry &loc : st.locations) {
                    const QString location = locationText(loc.lcode);
                    for (const ChannelEntry &ch : loc.channels) {
                        QTreeWidgetItem *item = new QTreeWidgetItem(
                            QStringList(treeChannelLine(st.sta, ch.chan, location, channelGapText(ch))));
                        for (const CheckEntry &c : ch.checks)
                            item->addChild(new QTreeWidgetItem(
                                QStringList(QStringLiteral("| ") + texts.text(c, false))));
                        lines << item;
                    }
                }
            tree->addTopLevelItems(lines);
        }
        treeFloor = std::min(treeFloor, ms(t));

        t.restart();
        tree->clear();
        QList<QTreeWidgetItem *> lines;
        for (int i = 0; i < lineTexts.size(); ++i) {
            QTreeWidgetItem *item = new QTreeWidgetItem(QStringList(lineTexts.at(i)));
            for (const QString &kid : childTexts.at(i))
                item->addChild(new QTreeWidgetItem(QStringList(kid)));
            lines << item;
        }
        tree->addTopLevelItems(lines);
        bareFloor = std::min(bareFloor, ms(t));
    }
    if (!keep.isEmpty()) {
        w.treeOk = false;
        w.fillTree();
        QFile listing(keep + "/tree.txt");
        listing.open(QIODevice::WriteOnly | QIODevice::Truncate);
        auto line = [&](QTreeWidgetItem *item) {
            listing.write((item->text(0) + " | " + item->data(0, Qt::BackgroundRole).value<QColor>().name()
                           + " " + item->data(0, Qt::ForegroundRole).value<QColor>().name() + " "
                           + (item->isExpanded() ? "+" : "-") + "\n")
                              .toUtf8());
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            line(tree->topLevelItem(i));
            for (int c = 0; c < tree->topLevelItem(i)->childCount(); ++c)
                line(tree->topLevelItem(i)->child(c));
        }
    }
    int items = lineTexts.size();
    for (const QStringList &kids : childTexts)
        items += kids.size();

    // Report. The pages of the round before stand where the next round writes its own, as
    // they do between two refreshes.
    const QStringList names = reportFiles(w, reportDir);
    QVector<QByteArray> bytes;
    qint64 total = 0;
    for (const QString &name : names) {
        bytes << readBytes(reportDir + "/" + name);
        total += bytes.last().size();
    }
    for (int i = 0; i < names.size(); ++i)
        writeReplacing(floorDir + "/" + names.at(i), bytes.at(i));
    QVector<double> reportTimes, floorTimes;
    for (int r = 0; r < rounds; ++r) {
        w.htmlOk = false;
        QElapsedTimer t;
        t.start();
        if (!writeHtmlAndWait(w)) {
            std::fprintf(stderr, "the report was not written\n");
            return 1;
        }
        reportTimes << ms(t);
        t.restart();
        for (int i = 0; i < names.size(); ++i)
            writeReplacing(floorDir + "/" + names.at(i), bytes.at(i));
        floorTimes << ms(t);
    }
    const QStringList left = QDir(reportDir).entryList(QDir::Files);
    if (reportPages(reportDir) != names || left.size() != names.size() + 1) {
        std::fprintf(stderr, "the report left other files than its pages: %s\n",
                     qPrintable(left.join(' ').right(300)));
        return 1;
    }
    const double reportBest = *std::min_element(reportTimes.begin(), reportTimes.end());
    const double floorBest = *std::min_element(floorTimes.begin(), floorTimes.end());

    std::printf("bench_views: %d channels, %d checks, best of %d rounds\n", size.channels, size.checks,
                rounds);
    std::printf("tree   fillTree %8.1f ms  floor %8.1f ms (%d items, same texts, no colours)  ratio %.2f  "
                "(target <= 1.5)\n",
                treeBest, treeFloor, items, treeBest / treeFloor);
    std::printf(
        "tree   fillTree %8.1f ms  bare widget work %8.1f ms (finished texts, no colours)  ratio %.2f  "
        "(for comparison)\n",
        treeBest, bareFloor, treeBest / bareFloor);
    std::printf("report %d files, %lld bytes\n", int(names.size()), static_cast<long long>(total));
    std::printf(
        "report job %.1f ms  plain writes %.1f ms  ratio %.2f  (target <= 1.5; plain writes: the same "
        "bytes, each file to a temporary name, then renamed over the old file; median ratio %.2f)\n",
        reportBest, floorBest, reportBest / floorBest, median(reportTimes) / median(floorTimes));
    QString each;
    for (int r = 0; r < rounds; ++r)
        each += QStringLiteral("  %1/%2").arg(reportTimes.at(r), 0, 'f', 1).arg(floorTimes.at(r), 0, 'f', 1);
    std::printf("report rounds (job/plain writes, ms):%s\n", qPrintable(each));

    // Burst: two refreshes whose channels differ in turn, so that every link of the live main
    // page names a page of the other refresh while the burst runs.
    const ReportOptions options = w.reportOptions();
    QVector<StationEntry> other = w.stations;
    other.removeFirst();
    QVector<double> spans;
    for (int r = 0; r < rounds; ++r) {
        spans << burstSpan(r % 2 ? w.stations : other, options, 0);
        if (spans.last() < 0) {
            std::fprintf(stderr, "the burst's report was not written\n");
            return 1;
        }
    }
    const double slowed = burstSpan(w.stations, options, 25);
    std::printf("burst  old main page linking pages of another refresh: longest %.1f ms, median %.1f ms "
                "(%d rounds); each rename 25 ms slower: %.1f ms\n",
                *std::max_element(spans.begin(), spans.end()), median(spans), rounds, slowed);
    return 0;
}
