#pragma once
// Shared pieces of the refresh tests: a database per case on either backend, rows written
// through QODBC, and one refresh run through the real worker thread.

#include <QCoreApplication>
#include <QTest>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <atomic>

#include "archive.h"
#include "dbthread.h"
#include "odbcenv.h"
#include "resulttree.h"

// What one refresh wrote, in place of the main window's members.
struct RefreshResult
{
    QVector<StationEntry> stations;
    std::atomic<bool> graphOk{true}, treeOk{true}, htmlOk{true}, dbError{false};
    QString errorText, errorQuery;
    QList<QPair<QString, char>> log;
    bool ended = false; // the thread ended within the time allowed
};

class RefreshBackend
{
public:
    RefreshBackend(OdbcTestEnv &env, const QString &kind) : env(env), kind(kind) {}

    bool isPostgres() const { return kind == QLatin1String("pg"); }
    ArchiveDialect dialect() const { return isPostgres() ? ArchiveDialect::Postgres : ArchiveDialect::Sqlite; }
    QString user() const { return isPostgres() ? OdbcTestEnv::pgUser() : QString(); }
    QString password() const { return isPostgres() ? OdbcTestEnv::pgPassword() : QString(); }
    // NULL sorts first in SQLite and last in PostgreSQL.
    bool nullsFirst() const { return !isPostgres(); }

    // A new empty database under a data source of its own; returns the data source name.
    QString createDatabase(const QString &hint, QString *error)
    {
        const QString dsn = QStringLiteral("pm_%1_%2").arg(hint).arg(++counter);
        if (isPostgres()) {
            const QString db = env.createPostgresDatabase(hint, error);
            if (db.isEmpty() || !env.addPostgresDsn(dsn, db)) {
                if (error && error->isEmpty())
                    *error = QStringLiteral("cannot create the PostgreSQL database");
                return QString();
            }
        } else {
            const QString file = env.createSqliteFile(dsn + QStringLiteral(".db"), QString(), error);
            if (file.isEmpty() || !env.addSqliteDsn(dsn, file))
                return QString();
        }
        return dsn;
    }

    // Opens a connection of the test's own on the data source.
    QSqlDatabase open(const QString &dsn, const QString &name, QString *error)
    {
        return OdbcTestEnv::openOdbc(name, dsn, user(), password(), error);
    }

    QVariant timeValue(const QDateTime &t) const
    {
        if (!t.isValid())
            return isPostgres() ? QVariant(QVariant::DateTime) : QVariant(QVariant::String);
        return isPostgres() ? QVariant(t) : QVariant(archiveTimeText(t));
    }

    OdbcTestEnv &env;
    QString kind;
    inline static int counter = 0;
};

inline QVariant nullText() { return QVariant(QVariant::String); }
inline QVariant nullDouble() { return QVariant(QVariant::Double); }

// Hands a worker what the main window hands it before a start, with r in place of the
// window's members; the log lines reach r through receiver, which lives in this thread.
inline void setUpWorker(dbthread &worker, RefreshOutput &out, RefreshResult &r, QObject &receiver, const QString &dsn,
                        const QString &user, const QString &password, int periodCount, int periodUnit)
{
    out = RefreshOutput{&r.stations, &r.graphOk, &r.treeOk, &r.htmlOk, &r.dbError, &r.errorText, &r.errorQuery};
    worker.output = &out;
    worker.odbc = dsn;
    worker.user = user;
    worker.password = password;
    worker.periodCount = periodCount;
    worker.periodUnit = periodUnit;
    QObject::connect(&worker, &dbthread::logg, &receiver,
                     [&r](QString text, char level) { r.log << qMakePair(text, level); });
}

// Waits until a statement of the database of locker waits for a lock (about 10 s at most).
inline bool waitForLockWait(QSqlDatabase &locker)
{
    for (int i = 0; i < 200; ++i) {
        QTest::qWait(50);
        QSqlQuery q(locker);
        // The locker is inside its transaction, and the server keeps one snapshot of the
        // activity statistics per transaction: drop it, or every poll sees the first one.
        q.exec(QStringLiteral("select pg_stat_clear_snapshot()"));
        if (q.exec(QStringLiteral("select count(*) from pg_stat_activity "
                                  "where wait_event_type = 'Lock' and datname = current_database()"))
            && q.next() && q.value(0).toInt() > 0)
            return true;
    }
    return false;
}

// Runs one refresh on a worker thread of its own and collects what it wrote and logged.
inline void runRefresh(RefreshResult &r, const QString &dsn, const QString &user, const QString &password,
                       int periodCount, int periodUnit, int waitMs = 60000)
{
    dbthread worker;
    RefreshOutput out;
    QObject receiver;
    setUpWorker(worker, out, r, receiver, dsn, user, password, periodCount, periodUnit);
    worker.busy = true;
    worker.start(QThread::InheritPriority);
    r.ended = worker.wait(waitMs);
    if (!r.ended) {
        worker.terminate();
        worker.wait(5000);
    }
    QCoreApplication::processEvents(); // the queued log lines
}
