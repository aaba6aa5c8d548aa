// A program directory of its own for each main window a test builds: the window reads and
// writes its ini file and log there. The ODBC configuration is private and names no data
// source, so a refresh that starts fails at once.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include "appglobals.h"
#include "startup.h"

inline QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

inline bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Once per test program, before any window exists: what main does, then a private ODBC world.
inline void startTestProgram(QTemporaryDir &odbcDir)
{
    Q_INIT_RESOURCE(perimonitor);
    startUp();
    writeFileBytes(odbcDir.filePath("odbcinst.ini"), QByteArray());
    writeFileBytes(odbcDir.filePath("odbc.ini"), QByteArray());
    writeFileBytes(odbcDir.filePath("user-odbc.ini"), QByteArray());
    qputenv("ODBCSYSINI", QFile::encodeName(odbcDir.path()));
    qputenv("ODBCINI", QFile::encodeName(odbcDir.filePath("user-odbc.ini")));
}

// A fresh program directory; appDir points at it until the next one.
struct ProgramDir
{
    QTemporaryDir dir;
    ProgramDir() { appDir = dir.path() + QLatin1Char('/'); }
    QString ini() const { return appDir + QStringLiteral("Perimonitor.ini"); }
    QString path(const QString &name) const { return appDir + name; }
    // An ini whose data source is unknown, so the first refresh ends at once.
    bool writeIni(const QByteArray &global = QByteArray(), const QByteArray &database = QByteArray()) const
    {
        return writeFileBytes(ini(), "[database]\nodbc=no-such-source\n" + database + "\n[global]\n" + global);
    }
};
