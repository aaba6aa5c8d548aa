#pragma once
// A program directory of its own for each main window (or copy of the program) a test runs:
// a temporary folder that appDir points at, where the window reads and writes its ini file, its
// log and its report. Plus the two file helpers the tests of those files use.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A file's bytes; empty when it cannot be read.
QByteArray readFileBytes(const QString &path);
// Writes bytes over a file; false unless every byte was written.
bool writeFileBytes(const QString &path, const QByteArray &bytes);

class ProgramDir
{
public:
    // A fresh directory; appDir points at it until the next one (or start-up) moves it.
    ProgramDir();

    bool isValid() const { return dir.isValid(); }
    // Points appDir at this directory again, e.g. after start-up pointed it at the program's
    // own folder.
    void makeCurrent() const;

    // A file or folder of the directory; the directory itself with a trailing slash.
    QString path(const QString &name = QString()) const { return root + name; }
    QString ini() const { return path(QStringLiteral("Perimonitor.ini")); }

    // An ini file whose [database] names the data source dsn (by default one that does not
    // exist, so the first refresh ends at once) followed by the database lines, then [global]
    // with the global lines.
    bool writeIni(const QByteArray &global = QByteArray(), const QByteArray &database = QByteArray(),
                  const QByteArray &dsn = "no-such-source") const;

    // A file of the directory as text in the program's code page (windows-1251); empty when it
    // cannot be read.
    QString readText(const QString &name) const;

private:
    QTemporaryDir dir;
    QString root;
};
