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
#include <QThread>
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
    ArchiveDialect dialect() const
    {
        return isPostgres() ? ArchiveDialect::Postgres : ArchiveDialect::Sqlite;
    }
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

inline QVariant nullText()
{
    return QVariant(QVariant::String);
}

inline QVariant nullDouble()
{
    return QVariant(QVariant::Double);
}

// Hands a worker what the main window hands it before a start, with r in place of the
// window's members; the log lines reach r through receiver, which lives in this thread.
inline void setUpWorker(dbthread &worker, RefreshOutput &out, RefreshResult &r, QObject &receiver,
                        const QString &dsn, const QString &user, const QString &password, int periodCount,
                        int periodUnit)
{
    out = RefreshOutput{&r.stations, &r.graphOk,   &r.treeOk,    &r.htmlOk,
                        &r.dbError,  &r.errorText, &r.errorQuery};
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

// A table held in access exclusive mode by a connection of the test's own ("locker"), so that
// a refresh's statements on it wait; given up by release() or at the end of the scope.
class TableLock
{
public:
    TableLock() = default;
    TableLock(const TableLock &) = delete;
    TableLock &operator=(const TableLock &) = delete;
    ~TableLock() { release(); }

    bool take(const QString &dsn, const QString &user, const QString &password, const QString &table,
              QString *error)
    {
        db = OdbcTestEnv::openOdbc(QStringLiteral("locker"), dsn, user, password, error);
        if (!db.isOpen() || !db.transaction()) {
            if (error && error->isEmpty())
                *error = db.lastError().text();
            return false;
        }
        QSqlQuery lock(db);
        if (!lock.exec(QStringLiteral("lock table %1 in access exclusive mode").arg(table))) {
            if (error)
                *error = lock.lastError().text();
            return false;
        }
        return true;
    }
    // Waits until a statement of another connection waits for the lock (about 10 s at most).
    bool waitForWaiter() { return db.isOpen() && waitForLockWait(db); }
    void release()
    {
        if (!db.isValid())
            return;
        if (db.isOpen())
            db.rollback();
        db = QSqlDatabase();
        OdbcTestEnv::closeConnection(QStringLiteral("locker"));
    }

private:
    QSqlDatabase db;
};

// Waits up to waitMs for the worker to end; one that does not is terminated (and waited for
// 5 s more). True when it ended by itself. A QThread destroyed while it runs aborts the whole
// test program, so every path out of a test that started a worker ends it.
inline bool endWorker(QThread &worker, int waitMs)
{
    if (worker.wait(waitMs))
        return true;
    worker.terminate();
    worker.wait(5000);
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
    r.ended = endWorker(worker, waitMs);
    QCoreApplication::processEvents(); // the queued log lines
}
