#pragma once
// A main window of the refresh tests: a program directory of its own with an ini file that
// names the test's data source, and the window's warnings caught instead of shown.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextCodec>

#include "appglobals.h"
#include "messages.h"

struct CaughtMessage
{
    QString text;
    int type;
};

inline QList<CaughtMessage> &caughtMessages()
{
    static QList<CaughtMessage> list;
    return list;
}

inline int catchMessage(QWidget *, QString text, int type, int)
{
    caughtMessages() << CaughtMessage{text, type};
    return 1024;
}

struct WindowDir
{
    QTemporaryDir dir;

    // The program directory with its Perimonitor.ini; appDir points at it.
    bool prepare(const QString &dsn, const QString &user, const QString &password, const QString &global)
    {
        appDir = dir.path() + QLatin1Char('/');
        QFile f(ini());
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QString text = "[database]\nodbc=" + dsn + "\nuser=" + user + "\npassword=" + password
                             + "\n\n[global]\nwritelog=true\n" + global + "\n";
        return f.write(text.toLatin1()) > 0;
    }
    QString ini() const { return dir.path() + QStringLiteral("/Perimonitor.ini"); }
    QString read(const QString &name) const
    {
        QFile f(dir.path() + QLatin1Char('/') + name);
        if (!f.open(QIODevice::ReadOnly))
            return QString();
        return QTextCodec::codecForName("windows-1251")->toUnicode(f.readAll());
    }
};
