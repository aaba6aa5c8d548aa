#pragma once
// Shared pieces of the tests of the report's files: a tree of channels, the options of a report
// in a folder, the files of a folder, the log lines of a report and a process id no process has.

#include "htmlreport.h"
#include "programdir.h"
#include "viewfixture.h"

#include <QDir>
#include <QMap>
#include <QProcess>
#include <QStringList>

// count channels of one check each, named prefix + number.
inline QVector<StationEntry> channels(int count, const QString &prefix)
{
    QVector<StationEntry> st;
    for (int n = 0; n < count; ++n) {
        StationEntry station;
        station.sta = prefix + QString::number(100 + n);
        LocationEntry loc;
        loc.lcode = QStringLiteral("00");
        ChannelEntry ch;
        ch.chan = QStringLiteral("BHZ");
        ch.periodStart = utc(2026, 12, 14, 8, 0, 0);
        ch.periodEnd = utc(2026, 12, 14, 10, 0, 0);
        ch.checks = {check(utc(2026, 12, 14, 9, 45, 0), n % 3)};
        loc.channels.append(ch);
        station.locations.append(loc);
        st.append(station);
    }
    return st;
}

inline ReportOptions baseOptions(const QString &folder)
{
    ReportOptions o;
    o.htmlFile = folder + "/rep.htm";
    o.htmlBase = folder + "/rep";
    o.odbc = "zrd";
    o.colors = defaultColors();
    o.headTags = true;
    o.mainColumns = 3;
    o.checkColumns = 2;
    return o;
}

using Files = QMap<QString, QByteArray>;

inline Files folderFiles(const QString &folder)
{
    Files files;
    const QDir d(folder);
    for (const QString &name : d.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, readFileBytes(d.filePath(name)));
    return files;
}

inline QStringList temporaryFiles(const QString &folder)
{
    return QDir(folder).entryList({"*.tmp"}, QDir::Files | QDir::Hidden);
}

inline QStringList failureTexts(const ReportControl &control)
{
    QStringList texts;
    for (const ReportFailure &failure : control.failures)
        texts << failure.text;
    return texts;
}

// A process id that no process has any more.
inline qint64 deadPid()
{
    QProcess p;
    p.start("true", QStringList());
    p.waitForFinished();
    return p.processId() ? p.processId() : qint64(0x7ffffff0);
}
