#pragma once
// Reads rows back from a database through a connection of the test's own, so a test sees what
// an import or statement left there whatever connection wrote it.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>

// The rows of a query as lines of '|'-joined texts, "<null>" for a null; a failing query
// gives one line "error: " and the reason.
inline QStringList queryRows(const QSqlDatabase &db, const QString &sql)
{
    QStringList out;
    QSqlQuery q(db);
    if (!q.exec(sql))
        out << (QStringLiteral("error: ") + q.lastError().text());
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.record().count(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("<null>") : q.value(i).toString());
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

// The same on an SQLite database file, through a QSQLITE connection of its own.
inline QStringList sqliteRows(const QString &file, const QString &sql)
{
    const QString name = QStringLiteral("sqlite-rows");
    QStringList out;
    {
        QSqlDatabase l = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        l.setDatabaseName(file);
        l.open();
        out = queryRows(l, sql);
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}
