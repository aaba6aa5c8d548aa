/*
 * File helpers plus a temporary program directory; root is the directory's path with a trailing
 * slash, and appDir is set to it on construction and by makeCurrent.
 */
#include "programdir.h"

#include <QFile>
#include <QTextCodec>

#include "appglobals.h"

QByteArray readFileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

bool writeFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // A short write counts as failure; empty bytes succeed once the file opens.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

ProgramDir::ProgramDir() : root(dir.path() + QLatin1Char('/'))
{
    makeCurrent();
}

void ProgramDir::makeCurrent() const
{
    appDir = root;
}

bool ProgramDir::writeIni(const QByteArray &global, const QByteArray &database, const QByteArray &dsn) const
{
    // With dsn "x" and database "a=1", the file starts "[database]\nodbc=x\na=1\n[global]\n".
    return writeFileBytes(ini(), "[database]\nodbc=" + dsn + "\n" + database + "\n[global]\n" + global);
}

QString ProgramDir::readText(const QString &name) const
{
    return QTextCodec::codecForName("windows-1251")->toUnicode(readFileBytes(path(name)));
}
