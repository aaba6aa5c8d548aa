/*
 * Runs the built pm-archive tool as a child process and checks it against the archive library the
 * tests link. The SQLite file it writes is compared, count by count, with an ArchiveGenerator
 * built from the same layout. The schema it prints must equal archiveSchemaSql for the named
 * dialect. Bad arguments must end with exit code 2 and a message, and an unwritable path with exit
 * code 1. run starts the tool and returns its exit code, and count reads one number back from the
 * written file.
 */
#include <QtTest>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "archive.h"

// The pm-archive tool: what it writes, and how it refuses bad arguments.
class TestPmArchive : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    // The tool's path comes from PM_BINARY_DIR; if that variable is unset the path is just
    // "/tools/pm-archive", which initTestCase then reports as not executable.
    static QString tool() { return qEnvironmentVariable("PM_BINARY_DIR") + "/tools/pm-archive"; }

    // Returns the exit code, or -1 when the tool does not finish within 60 s or ends by a crash,
    // so a hang or crash never compares equal to 0, 1 or 2.
    static int run(const QStringList &args, QString *out = nullptr, QString *err = nullptr)
    {
        QProcess p;
        p.start(tool(), args);
        if (!p.waitForFinished(60000))
            return -1;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput());
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    static qlonglong count(const QString &file, const QString &sql)
    {
        // Stays -1 when the file cannot be opened or the query fails or returns no row.
        qlonglong n = -1;
        {
            // The inner block destroys this handle before removeDatabase below; Qt warns about a
            // connection still in use otherwise.
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "count");
            db.setDatabaseName(file);
            if (db.open()) {
                QSqlQuery q(db);
                if (q.exec(sql) && q.next())
                    n = q.value(0).toLongLong();
            }
        }
        QSqlDatabase::removeDatabase("count");
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY2(QFileInfo(tool()).isExecutable(), qPrintable(tool()));
    }

    void writesTheGeneratedArchive()
    {
        const QString file = dir.filePath("demo.db");
        // A file that is not a database already sits at the target path, so the exit code 0 and
        // the counts below also show the tool replaces it.
        QFile stale(file);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("not a database");
        stale.close();
        QString out, err;
        QCOMPARE(run({"--stations", "4", "--locations", "2", "--channels", "2", "--hours", "5", "--end",
                      "2026-02-03T04:00:00", "--gap-every", "3", "--special", file},
                     &out, &err),
                 0);
        // Five hours ending at 04:00 UTC on 3 February start at 23:00 on 2 February.
        QVERIFY2(out.contains("2026-02-02 23:00:00.000 to 2026-02-03 04:00:00.000 UTC"), qPrintable(out));

        ArchiveSpec layout;
        layout.stations = 4;
        layout.locations = 2;
        layout.channels = 2;
        layout.hours = 5;
        layout.end = QDateTime(QDate(2026, 2, 3), QTime(4, 0), Qt::UTC);
        layout.gapEvery = 3;
        layout.noFilesChannel = layout.dataErrorChannel = layout.stoppedChannel = true;
        const ArchiveGenerator gen(layout);
        QCOMPARE(count(file, "select count(*) from statis"), gen.checkRows());
        QCOMPARE(count(file, "select count(*) from filelist"), gen.fileRows());
        // Each of the 4 stations has 2 locations × 2 regular channels plus the 3 special channels:
        // 4 × 7 = 28 distinct channels.
        QCOMPARE(count(file, "select count(distinct sta||'/'||lcode||'/'||chan) from statis"),
                 qlonglong(4 * (2 * 2 + 3)));
        // The NOF channel is the no-files channel, so filelist holds none of its rows.
        QCOMPARE(count(file, "select count(*) from filelist where ch='NOF'"), qlonglong(0));
        // The stopped channel's checks end three hours before the end, so only 6 of the 7 channels
        // per station have a row at 04:00: 4 × 6 = 24.
        QCOMPARE(count(file, "select count(*) from statis where checktime='2026-02-03 04:00:00.000'"),
                 qlonglong(4 * 6));
    }

    void printsTheSchema_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<int>("which");
        // clang-format off
        QTest::newRow("sqlite") << "sqlite" << int(ArchiveDialect::Sqlite);
        QTest::newRow("postgresql") << "postgresql" << int(ArchiveDialect::Postgres);
        // clang-format on
    }
    void printsTheSchema()
    {
        QFETCH(QString, dialect);
        QFETCH(int, which);
        QString out;
        QCOMPARE(run({"--schema", dialect}, &out), 0);
        QCOMPARE(out, archiveSchemaSql(ArchiveDialect(which)));
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("no file") << QStringList() << "name one SQLite file";
        QTest::newRow("two files") << QStringList({"a.db", "b.db"}) << "name one SQLite file";
        QTest::newRow("zero stations") << QStringList({"--stations", "0", "x.db"}) << "--stations needs a whole number of at least 1";
        QTest::newRow("letters") << QStringList({"--hours", "many", "x.db"}) << "--hours needs a whole number";
        QTest::newRow("negative gaps") << QStringList({"--gap-every", "-1", "x.db"}) << "--gap-every needs a whole number of at least 0";
        QTest::newRow("bad end") << QStringList({"--end", "yesterday", "x.db"}) << "--end needs a UTC time";
        QTest::newRow("bad dialect") << QStringList({"--schema", "oracle"}) << "unknown dialect \"oracle\"";
        // clang-format on
    }
    void refusesBadArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        QString err;
        QCOMPARE(run(args, nullptr, &err), 2);
        QVERIFY2(err.contains(message), qPrintable(err));
        // x.db is relative to the working directory; a refused argument list must not leave it
        // behind.
        QVERIFY(!QFile::exists("x.db"));
    }

    void reportsAnUnwritableFile()
    {
        QString err;
        QCOMPARE(run({dir.filePath("no/such/folder/a.db")}, nullptr, &err), 1);
        QVERIFY2(err.startsWith("pm-archive: " + dir.filePath("no/such/folder/a.db") + ": "),
                 qPrintable(err));
    }
};

QTEST_GUILESS_MAIN(TestPmArchive)
#include "tst_pmarchive.moc"
