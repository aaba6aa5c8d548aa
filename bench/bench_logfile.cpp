// Speed of the log file's batches against their floors.
//
//   trim     one batch of 257 lines appended to a full log (limit 300 KB), so that the oldest
//            lines are dropped through the copy; floor: reading the log and writing the same
//            bytes to a new file once (QFile::copy);
//   batch    257 lines written as one batch, against the same lines written one batch per line
//            (what a log without batching would cost); the ratio shows what the batching saves.
//
//   bench_logfile [repetitions, default 20]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCodec>

#include <algorithm>
#include <cstdio>

#include "benchstats.h"
#include "logfile.h"

namespace {

QStringList batchLines(int n, int round)
{
    QStringList lines;
    for (int i = 0; i < n; ++i)
        lines << QStringLiteral("12:00:00 01.01.2026 #[Perimonitor][i] строка %1 пакета %2, немного текста#")
                     .arg(i)
                     .arg(round);
    return lines;
}

bool fillLog(const QString &path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray line = "12:00:00 01.01.2026 #[Perimonitor][i] old line with some text in it#\n";
    while (f.size() < size)
        f.write(line);
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int reps = argc > 1 ? qMax(1, QByteArray(argv[1]).toInt()) : 20;
    QTextCodec *codec = QTextCodec::codecForName("windows-1251");
    QTemporaryDir dir;
    const QString log = dir.filePath("Perimonitor.log");
    const QString other = dir.filePath("copy-floor.log");
    const int limitKB = 300;

    QVector<double> trimMs, copyMs, oneBatchMs, perLineMs;
    for (int r = 0; r < reps; ++r) {
        // Trim: a log at its limit gets a full batch.
        if (!fillLog(log, qint64(limitKB) * 1024)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
            return 1;
        }
        const QStringList lines = batchLines(257, r);
        QElapsedTimer t;
        t.start();
        const QString failed = writeLogBatch(log, true, limitKB, lines, codec);
        trimMs << t.nsecsElapsed() / 1e6;
        if (!failed.isEmpty()) {
            std::fprintf(stderr, "trim failed: %s\n", qPrintable(failed));
            return 1;
        }
        QFile::remove(other);
        t.start();
        QFile::copy(log, other);
        copyMs << t.nsecsElapsed() / 1e6;

        // Batching: one batch against one batch per line, no limit.
        QFile::remove(log);
        t.start();
        writeLogBatch(log, false, limitKB, lines, codec);
        oneBatchMs << t.nsecsElapsed() / 1e6;
        QFile::remove(log);
        t.start();
        for (const QString &line : lines)
            writeLogBatch(log, false, limitKB, QStringList{line}, codec);
        perLineMs << t.nsecsElapsed() / 1e6;
    }

    const double trim = median(trimMs), floorCopy = median(copyMs);
    const double batch = median(oneBatchMs), perLine = median(perLineMs);
    std::printf("log file, %d repetitions (medians)\n", reps);
    std::printf(
        "  trim a %d KB log with a 257-line batch: %8.3f ms; floor (one file copy) %8.3f ms; ratio %.2f\n",
        limitKB, trim, floorCopy, floorCopy > 0 ? trim / floorCopy : 0.0);
    std::printf(
        "  257 lines as one batch:                  %8.3f ms; one batch per line %8.3f ms; saving x%.1f\n",
        batch, perLine, batch > 0 ? perLine / batch : 0.0);
    return 0;
}
