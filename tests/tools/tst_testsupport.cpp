/*
 * Tests the shared database test support: the private ODBC configuration and its data sources, the
 * SQL script splitter, the archive generator's layout and promised gaps, the message recorder and
 * the program directory. initTestCase writes one archive generated from smallSpec into an SQLite
 * file and registers it as the data source pm_archive, which later tests open again. Each test
 * that opens a named connection lets its QSqlDatabase handle leave an inner block before
 * closeConnection. gapsInDatabase recomputes gaps from the stored file rows so they can be
 * compared with the generator's prediction. PostgreSQL cases run only when hasPostgres is true.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "appglobals.h"
#include "archive.h"
#include "messagerecorder.h"
#include "odbcenv.h"
#include "programdir.h"
#include "sqlscript.h"

#include <cmath>

// The shared database test environment: private ODBC configuration, archive schema, generator.
namespace {

// Gaps of one channel read back from the database: files ending after the period start, in
// tbegin order; a gap opens where a file begins more than 1e-6 s after the largest end so far.
ArchiveGaps gapsInDatabase(QSqlDatabase db, const ArchiveChannel &c, double start)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file counts when its end, tbegin plus tqty plus one sample period, lies after the start;
    // files ending at or before it cannot affect the gaps.
    q.prepare("select tbegin,tqty,sps from filelist where sta=? and ch=? and lcode=? "
              "and tbegin+tqty+1.0/sps>? order by tbegin");
    q.addBindValue(c.sta);
    q.addBindValue(c.chan);
    q.addBindValue(c.lcode);
    q.addBindValue(start);
    ArchiveGaps g;
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        // -99 marks a failed query, a value the comparison with the generator's answer will not
        // match.
        g.count = -99;
        return g;
    }
    // Example with start 0 and files [100,200], [200,300], [400,500]: the first gives a leading
    // gap of 100, the second touches, and the third opens a gap of 100, giving count 2 and length
    // 200.
    double end = -1e9;
    bool seen = false;
    while (q.next()) {
        const double b = q.value(0).toDouble();
        const double e = b + q.value(1).toDouble() + 1.0 / q.value(2).toDouble();
        if (!seen) {
            if (b > start) {
                g.count = 1;
                g.length = b - start;
            }
        } else if (b - end > 1e-6) {
            g.count += 1;
            g.length += b - end;
        }
        // The largest end so far is kept, so a file lying wholly inside an earlier one cannot open
        // a false gap.
        end = seen ? std::max(end, e) : e;
        seen = true;
    }
    // -2 stands for "no file ends after the start", the same value the generator gives for the
    // no-files channel.
    if (!seen)
        g.count = -2;
    return g;
}

ArchiveSpec smallSpec()
{
    ArchiveSpec s;
    s.stations = 2;
    s.locations = 2;
    s.channels = 2;
    s.hours = 6;
    // Six hours end at 01:30 UTC, so the span starts at 19:30 UTC the day before, and checks every
    // 900 s give 6 × 4 + 1 = 25 per channel.
    s.end = QDateTime(QDate(2026, 3, 29), QTime(1, 30), Qt::UTC); // Berlin changes clocks at 01:00 UTC
    s.gapEvery = 5;
    s.noFilesChannel = s.dataErrorChannel = s.stoppedChannel = true;
    return s;
}

} // namespace

class TestTestSupport : public QObject
{
    Q_OBJECT
    OdbcTestEnv *env = nullptr;
    QString archiveFile;

private slots:
    void initTestCase()
    {
        // Sets ODBCSYSINI and ODBCINI to its own directory (privateConfiguration checks this), so
        // all data sources below live only in this test run.
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        archiveFile = env->filePath("archive.db");
        QString err;
        // This archive backs pm_archive, which columnTypes, boundTimeMatchesStoredTime and
        // expectedGapsMatchData open again.
        QVERIFY2(ArchiveGenerator(smallSpec()).writeSqliteFile(archiveFile, &err), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_archive", archiveFile));
    }
    void cleanupTestCase() { delete env; }

    void privateConfiguration()
    {
        QCOMPARE(qEnvironmentVariable("ODBCSYSINI"), env->path());
        QCOMPARE(qEnvironmentVariable("ODBCINI"), env->userIniPath());
        // The user ini lies inside the private directory, so registering a data source never
        // touches the machine's own configuration.
        QVERIFY(env->userIniPath().startsWith(env->path() + '/'));
        QFile f(env->driverIniPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString ini = QString::fromUtf8(f.readAll());
        QVERIFY(ini.contains("[SQLite3]\n"));
        const QString lib = OdbcTestEnv::sqliteDriverLibrary();
        QVERIFY(QFileInfo(lib).isAbsolute());
        QVERIFY(QFileInfo(lib).isFile());
        // The driver entry names the SQLite ODBC library by its absolute path.
        QVERIFY(ini.contains("Driver=" + lib + "\n"));
        QVERIFY(!OdbcTestEnv::postgresDriverLibrary().isEmpty());
    }

    void splitStatements_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("statements");
        // clang-format off
        QTest::newRow("two") << "create table a (x int);\n insert into a values (1)" << QStringList({"create table a (x int)", "insert into a values (1)"});
        QTest::newRow("semicolon in a literal") << "insert into a values ('x;y');" << QStringList({"insert into a values ('x;y')"});
        QTest::newRow("doubled quote") << "select 'it''s;'; select 2" << QStringList({"select 'it''s;'", "select 2"});
        QTest::newRow("quoted identifier") << "select \"a;b\" from t" << QStringList({"select \"a;b\" from t"});
        QTest::newRow("comments") << "-- a; comment\nselect 1; /* x; y */ select 2;;" << QStringList({"select 1", "select 2"});
        QTest::newRow("empty") << " ;\n; " << QStringList();
        // clang-format on
    }
    void splitStatements()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, statements);
        QCOMPARE(splitSqlStatements(script), statements);
    }

    void sqliteFileFromText()
    {
        QString err;
        // The script holds 'a;b' in a literal, so the read-back value below also shows the
        // splitter kept that statement whole.
        const QString file = env->createSqliteFile("fixture.db",
                                                   "create table a (x int, t text);"
                                                   "insert into a values (1, 'a;b');"
                                                   "insert into a values (2, 'c');",
                                                   &err);
        QVERIFY2(!file.isEmpty(), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_fixture", file));
        {
            // The handle lives in this block so it is gone before closeConnection removes the
            // connection.
            QSqlDatabase db = OdbcTestEnv::openOdbc("fixture", "pm_fixture", {}, {}, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QSqlQuery q(db);
            QVERIFY(q.exec("select t from a order by x"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), QString("a;b"));
        }
        OdbcTestEnv::closeConnection("fixture");
        // A broken script gives no file name and says why.
        QVERIFY(env->createSqliteFile("broken.db", "create table (", &err).isEmpty());
        QVERIFY2(err.contains("syntax error"), qPrintable(err));
    }

    // A data source registered after the first connection is found too; a removed one is not.
    void dataSourcesChangeDuringTheRun()
    {
        QString err;
        QVERIFY(env->addSqliteDsn("pm_late", archiveFile));
        // pm_late is added after pm_archive has already been used, so the driver manager must read
        // the user ini again.
        QVERIFY2(OdbcTestEnv::openOdbc("late", "pm_late", {}, {}, &err).isOpen(), qPrintable(err));
        OdbcTestEnv::closeConnection("late");
        QVERIFY(env->removeDsn("pm_late"));
        QFile user(env->userIniPath());
        QVERIFY(user.open(QIODevice::ReadOnly));
        QVERIFY(!user.readAll().contains("[pm_late]"));
        QVERIFY(!env->dsnNames(OdbcTestEnv::User).contains("pm_late"));
        // The same name for other settings is refused (unixODBC may still hold the old ones).
        QVERIFY(!env->addSqliteDsn("pm_late", env->filePath("fixture.db")));
        QVERIFY(env->errorString().contains("pm_late"));
        QVERIFY(env->addSqliteDsn("pm_late", archiveFile));
        // A system data source goes into the private system ini; the two lists stay apart.
        QVERIFY(env->addSqliteDsn("pm_sys", archiveFile, OdbcTestEnv::System));
        QVERIFY2(OdbcTestEnv::openOdbc("sys", "pm_sys", {}, {}, &err).isOpen(), qPrintable(err));
        OdbcTestEnv::closeConnection("sys");
        QCOMPARE(env->dsnNames(OdbcTestEnv::System), QStringList({"pm_sys"}));
        QVERIFY(env->dsnNames(OdbcTestEnv::User).contains("pm_archive"));
        // A data source with NoCreat set does not make a missing file.
        QVERIFY(env->addSqliteDsn("pm_missing", env->filePath("missing.db")));
        QVERIFY(!OdbcTestEnv::openOdbc("missing", "pm_missing", {}, {}, &err).isOpen());
        QVERIFY(!QFile::exists(env->filePath("missing.db")));
    }

    // Column types as the monitor reads them through QODBC.
    void columnTypes_data()
    {
        QTest::addColumn<QString>("dialect");
        // clang-format off
        QTest::newRow("SQLite") << "sqlite";
        QTest::newRow("PostgreSQL") << "postgres";
        // clang-format on
    }
    void columnTypes()
    {
        QFETCH(QString, dialect);
        const QString conn = "types_" + dialect;
        QString err;
        // For PostgreSQL a fresh database gets the same generated archive; SQLite reuses the
        // pm_archive file written in initTestCase.
        if (dialect == "postgres") {
            if (!OdbcTestEnv::hasPostgres())
                QSKIP("PM_PG_PORT is not set");
            const QString name = env->createPostgresDatabase("types", &err);
            QVERIFY2(!name.isEmpty(), qPrintable(err));
            QVERIFY(env->addPostgresDsn("pm_pg_types", name));
            QSqlDatabase db = OdbcTestEnv::openOdbc(conn, "pm_pg_types", OdbcTestEnv::pgUser(),
                                                    OdbcTestEnv::pgPassword(), &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QVERIFY2(ArchiveGenerator(smallSpec()).write(db, ArchiveDialect::Postgres, &err),
                     qPrintable(err));
        } else {
            QVERIFY2(OdbcTestEnv::openOdbc(conn, "pm_archive", {}, {}, &err).isOpen(), qPrintable(err));
        }
        {
            QSqlDatabase db = QSqlDatabase::database(conn);
            QSqlQuery q(db);
            q.setForwardOnly(true);
            const ArchiveGenerator gen(smallSpec());
            QVERIFY(q.exec("select count(*) from statis"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), gen.checkRows());
            QVERIFY(q.exec("select count(*) from filelist where lcode is not null"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), gen.fileRows());
            QVERIFY(q.exec("select count(*) from statis where maxtime is null and chan='NOF'"));
            QVERIFY(q.next());
            // Each of the 2 stations has one NOF channel with 25 checks, all with null maxtime: 2
            // × 25.
            QCOMPARE(q.value(0).toLongLong(), qlonglong(2 * 25));
            QVERIFY2(q.exec("select sta,chan,lcode,maxtime,maxitime,checktime,flags from statis "
                            "where chan='BHZ' order by sta,lcode,chan,checktime"),
                     qPrintable(q.lastError().text()));
            QVERIFY(q.next());
            const QSqlRecord r = q.record();
            // The types the monitor expects through QODBC: text keys, date-times for maxtime and
            // checktime, a double for maxitime, an integer for flags.
            const QVariant::Type want[] = {QVariant::String,   QVariant::String, QVariant::String,
                                           QVariant::DateTime, QVariant::Double, QVariant::DateTime,
                                           QVariant::Int};
            for (int i = 0; i < 7; ++i)
                QCOMPARE(QVariant::Type(q.value(i).userType()), want[i]);
            QCOMPARE(r.fieldName(3), QString("maxtime"));
            // Ordered by station and location, the first BHZ row is S001 at location 00.
            QCOMPARE(q.value(0).toString(), QString("S001"));
            QCOMPARE(q.value(2).toString(), QString("00"));
            QDateTime check = q.value(5).toDateTime();
            // The time comes back without a zone; it is set to UTC so the same wall-clock value is
            // compared as an instant with spanStart, which is UTC.
            check.setTimeSpec(Qt::UTC);
            QCOMPARE(check, ArchiveGenerator(smallSpec()).spanStart());
            QVERIFY(q.exec("select tbegin,tqty,sps from filelist order by tbegin"));
            QVERIFY(q.next());
            for (int i = 0; i < 3; ++i)
                QCOMPARE(QVariant::Type(q.value(i).userType()), QVariant::Double);
        }
        OdbcTestEnv::closeConnection(conn);
    }

    // A bound UTC date-time equal to a stored check time finds that row: the stored form is the
    // one the driver binds. Runs under zones with and without daylight saving.
    void boundTimeMatchesStoredTime_data() { columnTypes_data(); }
    void boundTimeMatchesStoredTime()
    {
        QFETCH(QString, dialect);
        QString err;
        const QString conn = "bound_" + dialect;
        QString dsn = "pm_archive";
        if (dialect == "postgres") {
            if (!OdbcTestEnv::hasPostgres())
                QSKIP("PM_PG_PORT is not set");
            const QString name = env->createPostgresDatabase("bound", &err);
            QVERIFY2(!name.isEmpty(), qPrintable(err));
            // PostgreSQL is reached here through a connection string rather than a registered data
            // source name.
            dsn = OdbcTestEnv::postgresConnectionString(name);
            QSqlDatabase db = OdbcTestEnv::openOdbc(conn, dsn, OdbcTestEnv::pgUser(),
                                                    OdbcTestEnv::pgPassword(), &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QVERIFY2(ArchiveGenerator(smallSpec()).write(db, ArchiveDialect::Postgres, &err),
                     qPrintable(err));
        } else {
            QVERIFY2(OdbcTestEnv::openOdbc(conn, dsn, {}, {}, &err).isOpen(), qPrintable(err));
        }
        const ArchiveGenerator gen(smallSpec());
        const ArchiveChannel c = gen.channels().first();
        const QVector<ArchiveCheck> checks = gen.checks(c);
        {
            QSqlQuery q(QSqlDatabase::database(conn));
            QVERIFY(q.prepare("select count(*) from statis where sta=:sta and chan=:chan and lcode=:lcode "
                              "and checktime>=:checktime"));
            // 01:00 UTC is the moment Berlin's clocks jump: 02:00-03:00 local does not exist there.
            for (int i : {0, 1, int(checks.size()) - 3, int(checks.size()) - 1}) {
                q.bindValue(":sta", c.sta);
                q.bindValue(":chan", c.chan);
                q.bindValue(":lcode", c.lcode);
                q.bindValue(":checktime", checks[i].checktime);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                QVERIFY(q.next());
                QCOMPARE(q.value(0).toInt(), int(checks.size()) - i);
            }
        }
        OdbcTestEnv::closeConnection(conn);
    }

    void generatorLayout()
    {
        const ArchiveGenerator gen(smallSpec());
        const QVector<ArchiveChannel> chans = gen.channels();
        // 2 stations × (2 locations × 2 channels + 3 special channels in the first location)
        QCOMPARE(chans.size(), 14);
        QCOMPARE(chans[0].sta, QString("S001"));
        QCOMPARE(chans[0].lcode, QString("00"));
        QCOMPARE(chans[0].chan, QString("BHZ"));
        QCOMPARE(chans[2].chan, QString("NOF"));
        QCOMPARE(chans[5].lcode, QString("10"));
        QCOMPARE(chans[13].sta, QString("S002"));
        for (int i = 0; i < chans.size(); ++i)
            QCOMPARE(chans[i].index, i);

        const QDateTime start = gen.spanStart();
        // smallSpec's end, 01:30 on 29 March, minus six hours.
        QCOMPARE(start, QDateTime(QDate(2026, 3, 28), QTime(19, 30), Qt::UTC));
        for (const ArchiveChannel &c : chans) {
            const QVector<ArchiveCheck> checks = gen.checks(c);
            const QVector<ArchiveFile> files = gen.files(c);
            QCOMPARE(checks.first().checktime, start);
            for (int i = 1; i < checks.size(); ++i)
                QCOMPARE(checks[i - 1].checktime.secsTo(checks[i].checktime), qint64(900));
            switch (c.kind) {
            case ArchiveChannel::Regular:
                // A regular channel has a check every 900 s over the whole six hours, the last one
                // at the span's end.
                QCOMPARE(checks.size(), 25);
                QCOMPARE(checks.last().checktime, gen.layout().end);
                for (const ArchiveCheck &k : checks) {
                    QCOMPARE(k.flags, 1);
                    QVERIFY(k.maxtime.isValid() && k.maxtime <= k.checktime);
                    // maxitime is the same moment as maxtime, in whole seconds since the epoch.
                    QCOMPARE(k.maxitime, double(k.maxtime.toSecsSinceEpoch()));
                }
                // The first file begins before the span start, so a period starting at the span
                // start can begin inside a file.
                QVERIFY(files.first().tbegin < archiveEpochSeconds(start));
                QVERIFY(files.last().end() <= archiveEpochSeconds(gen.layout().end) + 1e-6);
                break;
            case ArchiveChannel::NoFiles:
                QVERIFY(files.isEmpty());
                for (const ArchiveCheck &k : checks) {
                    QCOMPARE(k.flags, 0);
                    QVERIFY(!k.maxtime.isValid());
                }
                break;
            case ArchiveChannel::DataError: {
                QSet<int> flags;
                for (const ArchiveCheck &k : checks)
                    flags << k.flags;
                // The data-error channel goes through every flag value from 2 to 7 at least once.
                QCOMPARE(flags, QSet<int>({2, 3, 4, 5, 6, 7}));
                QVERIFY(!files.isEmpty());
                break;
            }
            case ArchiveChannel::Stopped:
                // The stopped channel's checks end three hours before the span's end, and none of
                // its files reach past its last check.
                QCOMPARE(checks.last().checktime, gen.layout().end.addSecs(-3 * 3600));
                QVERIFY(files.last().end() <= archiveEpochSeconds(checks.last().checktime) + 1e-6);
                break;
            }
            // Files touch or are one missing slot apart.
            for (int i = 1; i < files.size(); ++i) {
                const double d = files[i].tbegin - files[i - 1].end();
                // A difference of 600 s is exactly one 600 s slot left out by gapEvery; anything
                // else would mean overlapping or misaligned files.
                QVERIFY2(std::fabs(d) < 1e-6 || std::fabs(d - 600) < 1e-6, qPrintable(QString::number(d)));
            }
        }
    }

    // The gaps the generator promises are the gaps in the written data, for several period
    // starts: the span start, inside a file, on a missing slot, inside a missing slot, late.
    void expectedGapsMatchData_data()
    {
        // The span start, 19:30 UTC, is a multiple of 600 s since the epoch, so offsets 300, 900,
        // … 2700 lie in the middle of the first five slots.
        QTest::addColumn<double>("offset"); // seconds after the span start
        // clang-format off
        QTest::newRow("span start") << 0.0;
        QTest::newRow("inside a file") << 250.5;
        // clang-format on
        for (int k = 0; k < 5; ++k) // one of these starts on or in a missing slot of each channel
                                    // clang-format off
            QTest::newRow(qPrintable(QString("slot %1").arg(k))) << 600.0 * k + 300.0;
        // 1800 s is three slots, a start exactly on a slot boundary.
        QTest::newRow("on a slot boundary") << 1800.0;
        // The stopped channel's data ends three hours after the span start, so a start at four
        // hours finds none of its files.
        QTest::newRow("after STP stopped") << 4 * 3600.0;
        // One second past the span's end, no file ends after the start, so every channel should
        // give -2.
        QTest::newRow("after the end") << 6 * 3600.0 + 1;
                                    // clang-format on
    }
    void expectedGapsMatchData()
    {
        QFETCH(double, offset);
        const ArchiveGenerator gen(smallSpec());
        const double start = archiveEpochSeconds(gen.spanStart()) + offset;
        QString err;
        {
            QSqlDatabase db = OdbcTestEnv::openOdbc("gaps", "pm_archive", {}, {}, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            int withGaps = 0;
            for (const ArchiveChannel &c : gen.channels()) {
                const ArchiveGaps want = gen.expectedGaps(c, start);
                const ArchiveGaps got = gapsInDatabase(db, c, start);
                // Counts are compared for every channel; lengths only when the count is not
                // negative, since -2 carries no length.
                QCOMPARE(got.count, want.count);
                if (want.count >= 0)
                    QVERIFY2(std::fabs(got.length - want.length) < 1e-6,
                             qPrintable(QString("%1 %2").arg(got.length).arg(want.length)));
                if (c.kind == ArchiveChannel::NoFiles)
                    QCOMPARE(want.count, -2);
                if (want.count > 0)
                    ++withGaps;
            }
            // With gapEvery 5, starts in the first hour must find at least one gap, so these rows
            // do test gap lengths and not only -2.
            if (offset < 3600)
                QVERIFY(withGaps > 0);
        }
        OdbcTestEnv::closeConnection("gaps");
    }

    // A null location code is written as SQL null; "??" as the text.
    void nullAndUnknownLocationCodes()
    {
        ArchiveSpec s;
        s.stations = 1;
        s.channels = 1;
        s.hours = 1;
        s.locationCodes = QStringList({QString(), "??", ""});
        const ArchiveGenerator gen(s);
        const QString file = env->filePath("codes.db");
        QString err;
        QVERIFY2(gen.writeSqliteFile(file, &err), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_codes", file));
        {
            QSqlDatabase db = OdbcTestEnv::openOdbc("codes", "pm_codes", {}, {}, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QSqlQuery q(db);
            for (const QString where : {"lcode is null", "lcode='?\?'", "lcode=''"}) {
                QVERIFY(q.exec("select count(*) from statis where " + where));
                QVERIFY(q.next());
                // One hour of checks every 900 s gives 5 rows for each location code.
                QCOMPARE(q.value(0).toInt(), 5);
                QVERIFY(q.exec("select count(*) from filelist where " + where));
                QVERIFY(q.next());
                QVERIFY2(q.value(0).toInt() > 0, qPrintable(where));
            }
        }
        OdbcTestEnv::closeConnection("codes");
    }

    // A recorder answers in place of the box while it lives, and its end puts back the hook it
    // found, an outer recorder's included.
    void messageRecorderHooksAndRestores()
    {
        // Both hooks start at defaultMessage, and the end of the test checks they are back there.
        QVERIFY(messageHook == &defaultMessage);
        QVERIFY(sqlErrorHook == &defaultMessage);
        QWidget *const parent = reinterpret_cast<QWidget *>(0x10);
        {
            // Hooks messageHook and answers 65536, so its answers tell it apart from the inner
            // recorder's 1024.
            MessageRecorder outer(messageHook, 65536);
            QCOMPARE(hookMessage(parent, "a", 2, 1024), 65536);
            {
                // With no arguments it takes over messageHook from outer and answers 1024; its end
                // must hand the hook back to outer, not to defaultMessage.
                MessageRecorder inner;
                QCOMPARE(hookMessage(nullptr, "b", 3, 4), 1024);
                QCOMPARE(inner.texts(), QStringList{"b"});
                QCOMPARE(inner[0].buttons, 4);
            }
            QCOMPARE(hookMessage(nullptr, "c", 1, 1024), 65536);
            QCOMPARE(outer.texts(), (QStringList{"a", "c"}));
            // texts(2) keeps only messages of type 2, here "a".
            QCOMPARE(outer.texts(2), QStringList{"a"});
            QCOMPARE(outer[0].parent, parent);
            QCOMPARE(outer[1].type, 1);
            QVERIFY(sqlErrorHook == &defaultMessage);
            {
                // A recorder on sqlErrorHook leaves messageHook with outer.
                MessageRecorder failed(sqlErrorHook);
                QCOMPARE(sqlErrorHook(nullptr, "select", 1, 1024), 1024);
                QCOMPARE(failed.texts(), QStringList{"select"});
            }
            QCOMPARE(outer.size(), 2);
            outer.clear();
            QVERIFY(outer.isEmpty());
        }
        QVERIFY(messageHook == &defaultMessage);
        QVERIFY(sqlErrorHook == &defaultMessage);
    }

    // Each program directory points appDir at itself; the ini names the data source first.
    void programDirectory()
    {
        ProgramDir a;
        QVERIFY(a.isValid());
        // Making a ProgramDir points appDir at it; the path ends in '/', so file names are
        // appended directly.
        QCOMPARE(appDir, a.path());
        QVERIFY(a.path().endsWith('/'));
        QCOMPARE(a.ini(), a.path() + "Perimonitor.ini");
        {
            ProgramDir b;
            QCOMPARE(appDir, b.path());
            QVERIFY(b.path() != a.path());
            // makeCurrent points appDir back at a while b still exists.
            a.makeCurrent();
            QCOMPARE(appDir, a.path());
        }
        QVERIFY(a.writeIni());
        // With no arguments the ini names no-such-source, as the tray and main-window fixtures
        // need for a first refresh that fails.
        QCOMPARE(readFileBytes(a.ini()), QByteArray("[database]\nodbc=no-such-source\n\n[global]\n"));
        // The arguments are the global section's text, extra database lines and the data source
        // name; the name comes first in [database].
        QVERIFY(a.writeIni("writelog=true\n", "user=u\n", "pm"));
        QCOMPARE(readFileBytes(a.ini()),
                 QByteArray("[database]\nodbc=pm\nuser=u\n\n[global]\nwritelog=true\n"));
        QVERIFY(writeFileBytes(a.path("log"), "\xe6\xf3\xf0\xed\xe0\xeb"));
        QCOMPARE(a.readText("log"), QString::fromUtf8("журнал"));
        // A missing file reads as empty text, not as an error.
        QVERIFY(a.readText("missing").isEmpty());
        QVERIFY(!writeFileBytes(a.path("no/such/folder"), "x"));
    }

    void expectedGapsByHand()
    {
        ArchiveSpec s;
        s.stations = 1;
        s.channels = 1;
        s.hours = 1;
        s.end = QDateTime(QDate(2026, 1, 1), QTime(1, 0), Qt::UTC); // epoch 1767229200, slot 2945382
        s.gapEvery = 4;
        const ArchiveGenerator gen(s);
        const ArchiveChannel c = gen.channels().first();
        // Slots 2945375 .. 2945381 (one before the span's slot up to the last complete one);
        // channel 0 misses slots divisible by 4: 2945376 and 2945380.
        const QVector<ArchiveFile> files = gen.files(c);
        QCOMPARE(files.size(), 5);
        // The first file lies one slot before the span's slot 2945376, at 2945375 × 600 s.
        QCOMPARE(files.first().tbegin, 2945375.0 * 600);
        QCOMPARE(files.last().tbegin, 2945381.0 * 600);
        QVERIFY(gen.slotMissing(c, 2945376));
        QVERIFY(!gen.slotMissing(c, 2945377));
        const double spanStart = 1767225600; // 00:00
        ArchiveGaps g = gen.expectedGaps(c, spanStart);
        // 00:00 lies in slot 2945376 (missing): a leading gap of 600 s, and slot 2945380 missing.
        QCOMPARE(g.count, 2);
        QCOMPARE(g.length, 1200.0);
        // Starting 100 s into missing slot 2945376 leaves 500 s of it, plus slot 2945380: 500 +
        // 600 = 1100.
        g = gen.expectedGaps(c, spanStart + 100);
        QCOMPARE(g.count, 2);
        QCOMPARE(g.length, 1100.0);
        // Starting 10 s into slot 2945380 leaves 590 s of it, and no missing slot follows.
        g = gen.expectedGaps(c, 2945380.0 * 600 + 10); // inside the last missing slot
        QCOMPARE(g.count, 1);
        QCOMPARE(g.length, 590.0);
        g = gen.expectedGaps(c, 2945382.0 * 600); // no file ends after it
        QCOMPARE(g.count, -2);
    }

    void postgresDatabasesApart()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QString err;
        // The same base name twice must give two databases; the name is lower-cased, the dash
        // becomes an underscore and two numbers follow.
        const QString a = env->createPostgresDatabase("Apart-1", &err);
        QVERIFY2(!a.isEmpty(), qPrintable(err));
        const QString b = env->createPostgresDatabase("Apart-1", &err);
        QVERIFY2(!b.isEmpty(), qPrintable(err));
        QVERIFY(a != b);
        QVERIFY(QRegularExpression("^pmt_apart_1_\\d+_\\d+$").match(a).hasMatch());
        QVERIFY(env->addPostgresDsn("pm_pg_a", a));
        {
            QSqlDatabase db = OdbcTestEnv::openOdbc("pga", "pm_pg_a", OdbcTestEnv::pgUser(),
                                                    OdbcTestEnv::pgPassword(), &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            QSqlQuery q(db);
            QVERIFY(q.exec("select current_database()"));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toString(), a);
            QVERIFY(q.exec("select count(*) from pg_tables where schemaname='public'"));
            QVERIFY(q.next());
            // A new database starts with no tables in the public schema.
            QCOMPARE(q.value(0).toInt(), 0);
        }
        OdbcTestEnv::closeConnection("pga");
        // No credential is written into the configuration; without them the login fails.
        QFile ini(env->userIniPath());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray text = ini.readAll();
        QVERIFY(text.contains("Database=" + a.toUtf8()));
        QVERIFY(text.contains("SSLmode=disable"));
        // The data source entry holds neither user nor password; both come only from openOdbc's
        // arguments.
        QVERIFY(!text.contains("PWD") && !text.contains("Password") && !text.contains("UID"));
        QVERIFY(!OdbcTestEnv::pgPassword().isEmpty());
        QVERIFY(!text.contains(OdbcTestEnv::pgPassword().toUtf8()));
        QVERIFY(!OdbcTestEnv::openOdbc("pga", "pm_pg_a", OdbcTestEnv::pgUser(), "wrong", &err).isOpen());
        QVERIFY(env->dropPostgresDatabase(b, &err));
        // Only databases made by this environment can be dropped; the server's postgres database
        // is refused.
        QVERIFY(!env->dropPostgresDatabase("postgres", &err)); // only databases of this test
    }
};

QTEST_GUILESS_MAIN(TestTestSupport)
#include "tst_testsupport.moc"
