#pragma once
// Shared pieces of the view tests: UTC times, the legend's default colours, one check of a
// channel and a report page read back in its code page.

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <QTextCodec>

#include "resulttree.h"
#include "viewrules.h"

inline QDateTime utc(int y, int mo, int d, int h, int mi, int s)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::UTC);
}

// The five swatch colours as a fresh configuration gives them.
inline SwatchColors defaultColors()
{
    SwatchColors c;
    c.green = QColor("#00FF00");
    c.yellow = QColor("#FFFF00");
    c.red = QColor("#FF0000");
    c.azure = QColor("#00FFFF");
    c.gray = QColor("#C0C0C0");
    return c;
}

inline CheckEntry check(const QDateTime &t, int state, const QDateTime &maxtime = QDateTime(),
                        double maxitime = 0)
{
    CheckEntry c;
    c.checktime = t;
    c.maxtime = maxtime;
    c.maxitime = maxitime;
    c.state = state;
    return c;
}

// A report page as text; a missing page reads as a note that names it.
inline QString readPage(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<missing %1>").arg(path);
    return QTextCodec::codecForName("windows-1251")->toUnicode(f.readAll());
}
