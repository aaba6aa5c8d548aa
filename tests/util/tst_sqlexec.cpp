/*
 * Tests QAct, QActFirst and QActFirstSilent, which prepare or execute statements on a QSqlQuery,
 * against up to three connections built from one fixture: QODBC over a SQLite data source, QSQLITE
 * on a separate copy, and QODBC to PostgreSQL when a server is configured. initTestCase creates
 * the connections, and driver_data fans most data-driven tests across their names. init skips
 * PostgreSQL rows when no server is set and clears the recorded messages. A MessageRecorder hooked
 * into sqlErrorHook captures each non-silent failure, so tests check its text, type, buttons and
 * parent. Silent calls instead write the composed error text through the error pointer.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "esqlquery.h"
#include "messagerecorder.h"
#include "messages.h"
#include "odbcenv.h"
#include "sqlexec.h"
#include "sqlscript.h"

// The QAct family, run through QODBC on a private SQLite data source and through QSQLITE.
namespace {

// Table t holds four rows with ids 1 to 4, so count(*) starts at 4, and empty_t has no rows for
// the "success without a row" cases. Tests that insert ids 10 or 11 delete them again so later
// tests still see four rows.
const char *const kFixture = "create table t (id integer primary key, name varchar(20), v float);\n"
                             "insert into t values (1, 'one', 1.5);\n"
                             "insert into t values (2, 'two', 2.5);\n"
                             "insert into t values (3, 'three', 3.5);\n"
                             "insert into t values (4, 'four', 4.5);\n"
                             "create table empty_t (id integer);\n";

// Builds the exact text the hook must receive for a non-silent failure: a fixed prefix, the
// statement, a fixed middle and the composed error. Some tests pass an empty error and compare
// only a prefix, because the error part differs per driver.
QString failureMessage(const QString &statement, const QString &error)
{
    return QString::fromUtf8("QAct: Запрос\n\n") + statement
           + QString::fromUtf8("\nвызвал ошибку!\n\nСообщение об ошибке: ") + error;
}

// Collects column 0 of the current row if the query already sits on one, as after QActFirst, and
// then of every remaining row. After a plain QAct the query is before its first row, isValid is
// false, and the loop alone collects everything.
QStringList names(QSqlQuery &q)
{
    QStringList out;
    if (q.isValid())
        out << q.value(0).toString();
    while (q.next())
        out << q.value(0).toString();
    return out;
}

} // namespace

class TestSqlExec : public QObject
{
    Q_OBJECT
    OdbcTestEnv *env = nullptr;
    // Records each call made through sqlErrorHook; it is cleared in init and again in each pass of
    // failures, so its size counts only the calls under test.
    MessageRecorder failed{sqlErrorHook};

    // Looks up by name a connection opened in initTestCase.
    QSqlDatabase db(const QString &which) { return QSqlDatabase::database(which); }

private slots:
    void initTestCase()
    {
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        QString err;
        // createSqliteFile returns an empty path on failure and puts the reason into err.
        const QString file = env->createSqliteFile("qact.db", kFixture, &err);
        QVERIFY2(!file.isEmpty(), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_qact", file));
        // Only isOpen is checked here; the connection stays registered under the name "odbc" and
        // is fetched later through db.
        QVERIFY2(OdbcTestEnv::openOdbc("odbc", "pm_qact", {}, {}, &err).isOpen(), qPrintable(err));
        // QSQLITE on a copy of the same fixture.
        const QString lite = env->createSqliteFile("qact-lite.db", kFixture, &err);
        // QSQLITE works on its own copy, so writes through one connection never change the data
        // seen by another.
        QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "sqlite");
        l.setDatabaseName(lite);
        QVERIFY(l.open());
        // PostgreSQL through psqlODBC, on a database of this test.
        if (OdbcTestEnv::hasPostgres()) {
            const QString name = env->createPostgresDatabase("qact", &err);
            QVERIFY2(!name.isEmpty(), qPrintable(err));
            QVERIFY(env->addPostgresDsn("pm_qact_pg", name));
            QSqlDatabase pg = OdbcTestEnv::openOdbc("pg", "pm_qact_pg", OdbcTestEnv::pgUser(),
                                                    OdbcTestEnv::pgPassword(), &err);
            QVERIFY2(pg.isOpen(), qPrintable(err));
            // Loads the same fixture into the PostgreSQL database, so all three connections start
            // from identical rows.
            QVERIFY2(runSqlScript(pg, kFixture, &err), qPrintable(err));
        }
    }
    void cleanupTestCase()
    {
        OdbcTestEnv::closeConnection("odbc");
        OdbcTestEnv::closeConnection("sqlite");
        OdbcTestEnv::closeConnection("pg");
        delete env;
    }
    void init()
    {
        // Rows whose tag contains "PostgreSQL" are skipped when no server is configured, because
        // initTestCase then opened no "pg" connection. This relies on driver_data and
        // failures_data putting that word into every pg row tag.
        if (QTest::currentDataTag() && QByteArray(QTest::currentDataTag()).contains("PostgreSQL")
            && !OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        failed.clear();
    }

    void errorTextComposition_data()
    {
        QTest::addColumn<QString>("databaseText");
        QTest::addColumn<QString>("driverText");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("both") << "near x" << "Unable to execute" << "near x Unable to execute";
        QTest::newRow("database text ends in line feed") << "near x\n" << "Unable" << "near x\nUnable";
        QTest::newRow("no database text") << "" << "Driver not loaded" << " Driver not loaded";
        QTest::newRow("no driver text") << "near x" << "" << "near x ";
        QTest::newRow("carriage return is no line feed") << "a\r" << "b" << "a\r b";
        // clang-format on
    }
    void errorTextComposition()
    {
        QFETCH(QString, databaseText);
        QFETCH(QString, driverText);
        QFETCH(QString, expected);
        // QSqlError takes the driver text first and the database text second, so the columns are
        // passed here in that order.
        QCOMPARE(sqlErrorText(QSqlError(driverText, databaseText, QSqlError::StatementError)), expected);
    }

    void firstNonEmptyPicks()
    {
        // firstNonEmpty returns its first argument unless that is empty; a single space counts as
        // non-empty, and two empty arguments give an empty string.
        QCOMPARE(firstNonEmpty("a", "b"), QString("a"));
        QCOMPARE(firstNonEmpty("", "b"), QString("b"));
        QCOMPARE(firstNonEmpty(" ", "b"), QString(" "));
        QCOMPARE(firstNonEmpty(QString(), QString()), QString());
    }

    // Shared by the _data wrappers below: each row names a connection from initTestCase, and the
    // row tag is what init checks for the PostgreSQL skip.
    void driver_data()
    {
        QTest::addColumn<QString>("connection");
        // clang-format off
        QTest::newRow("QODBC") << "odbc";
        QTest::newRow("QSQLITE") << "sqlite";
        QTest::newRow("QODBC PostgreSQL") << "pg";
        // clang-format on
    }

    // Prepare, bind by name, run the prepared statement; the bound values survive a second run.
    void preparedWithNamedPlaceholder_data() { driver_data(); }
    // In these calls the third argument is the silent flag and the fourth is prepare-only; err
    // starts as a marker to prove that success never writes to it.
    void preparedWithNamedPlaceholder()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        QString err = "untouched";
        // With prepare-only and a statement, QAct prepares but does not execute, so the query is
        // not active yet.
        QVERIFY(QAct(q, "select name from t where id>=:id order by id", true, true, &err));
        QVERIFY(!q.isActive());
        q.bindValue(":id", 3);
        // An empty statement with prepare-only executes what was prepared, using the :id bound
        // just before; id>=3 gives three and four.
        QVERIFY(QAct(q, "", true, true, &err));
        QCOMPARE(names(q), QStringList({"three", "four"}));
        // Again without binding: the values bound before are used.
        QVERIFY(QAct(q, "", true, true, &err));
        QCOMPARE(names(q), QStringList({"three", "four"}));
        q.bindValue(":id", 2);
        // QActFirst executes the prepared statement with :id now 2 and moves to the first row, so
        // value(0) reads "two" with no call to next.
        QVERIFY(QActFirst(q, "", true, true, &err));
        QVERIFY(q.isValid());
        QCOMPARE(q.value(0).toString(), QString("two"));
        QCOMPARE(err, QString("untouched"));
    }

    // Prepare-only with a statement runs nothing.
    void prepareRunsNothing_data() { driver_data(); }
    void prepareRunsNothing()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        // Prepare-only on an INSERT: the count of 0 that follows shows nothing was written until
        // the empty-statement call runs it.
        QVERIFY(QAct(q, "insert into t values (10, 'ten', 10)", true, true, nullptr));
        QSqlQuery c(db(connection));
        QVERIFY(QActFirst(c, "select count(*) from t where id=10", true, false, nullptr));
        QCOMPARE(c.value(0).toInt(), 0);
        QVERIFY(QAct(q, "", true, true, nullptr));
        QVERIFY(QActFirst(c, "select count(*) from t where id=10", true, false, nullptr));
        QCOMPARE(c.value(0).toInt(), 1);
        // Removes row 10 so later tests see the fixture unchanged.
        QVERIFY(QAct(c, "delete from t where id=10", true, false, nullptr));
    }

    // An empty statement without prepare-only executes the last statement text again.
    void reexecuteLastText_data() { driver_data(); }
    // q reruns its own last text while w changes the data, so the count moving from 4 to 5 and
    // back to 4 shows the statement really executes again rather than reusing an old result.
    void reexecuteLastText()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        QSqlQuery w(db(connection));
        QVERIFY(QActFirst(q, "select count(*) from t", true, false, nullptr));
        QCOMPARE(q.value(0).toInt(), 4);
        QVERIFY(QAct(w, "insert into t values (11, 'eleven', 11)", true, false, nullptr));
        QVERIFY(QActFirst(q, "", true, false, nullptr));
        QCOMPARE(q.value(0).toInt(), 5);
        QCOMPARE(q.lastQuery(), QString("select count(*) from t"));
        // The same through the list form with an empty list.
        QVERIFY(QAct(w, "delete from t where id=11", true, false, nullptr));
        // An empty QStringList is treated like empty text and reruns the last statement.
        QVERIFY(QActFirst(q, QStringList(), true, false, nullptr));
        QCOMPARE(q.value(0).toInt(), 4);
    }

    void listJoinedWithLineFeed_data() { driver_data(); }
    void listJoinedWithLineFeed()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        // List items are joined with a line feed into one statement, and that joined text becomes
        // lastQuery.
        QVERIFY(QActFirst(q, QStringList({"select name", "from t", "where id=4"}), true, false, nullptr));
        QCOMPARE(q.value(0).toString(), QString("four"));
        QCOMPARE(q.lastQuery(), QString("select name\nfrom t\nwhere id=4"));
        QVERIFY(QAct(q, QStringList({"select name from t", "order by id"}), true, false, nullptr));
        // A plain QAct leaves the query before its first row; only next moves it to "one".
        QVERIFY(!q.isValid());
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("one"));
    }

    // QActFirst moves to the first row of a SELECT only; no row is still a success.
    void firstRow_data() { driver_data(); }
    void firstRow()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        // Descending order, so the first row is id 4, "four".
        QVERIFY(QActFirst(q, "select name from t order by id desc", true, false, nullptr));
        QVERIFY(q.isValid());
        QCOMPARE(q.value(0).toString(), QString("four"));
        // A SELECT with no rows still returns true: the query is active but not on a row.
        QVERIFY(QActFirst(q, "select id from empty_t", true, false, nullptr));
        QVERIFY(q.isActive());
        QVERIFY(!q.isValid());
        // QActFirstSilent takes only the query and the statement.
        QVERIFY(QActFirstSilent(q, "select name from t where id=2"));
        QCOMPARE(q.value(0).toString(), QString("two"));
        // For a non-SELECT, QActFirst has no row to move to, and it still returns true.
        QVERIFY(QActFirst(q, "update t set v=v where id=1", true, false, nullptr));
        QVERIFY(!q.isSelect());
        QVERIFY(!q.isValid());
        // The previous result is finished: a plain QAct leaves the query before its first row.
        QVERIFY(QActFirst(q, "select name from t", true, false, nullptr));
        // The previous result sat on its first row; QAct finishes it before executing, so at() is
        // BeforeFirstRow rather than a leftover position.
        QVERIFY(QAct(q, "select name from t order by id", true, false, nullptr));
        QCOMPARE(q.at(), int(QSql::BeforeFirstRow));
    }

    // Bad input: false, the error text in silent mode, the hook called once otherwise.
    void failures_data()
    {
        // Every connection gets the same eight kinds of failure.
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("fragment"); // what the driver's error text must hold
        QTest::addColumn<QString>("fallback"); // the error text when the driver says nothing
        // The two texts the library reports itself when the driver gives no error: nothing to
        // execute, or the connection is closed.
        const QString none = "QAct: no statement to execute";
        const QString closed = "QAct: the database connection is not open";
        for (const char *c : {"odbc", "sqlite", "pg"}) {
            // The tag is built from the connection name so that pg rows contain "PostgreSQL" for
            // the skip in init.
            const QByteArray d = c == QByteArray("odbc")     ? "QODBC"
                                 : c == QByteArray("sqlite") ? "QSQLITE"
                                                             : "QODBC PostgreSQL";
            // SQLite and PostgreSQL word a missing table differently, so the expected fragment
            // depends on the connection.
            const QString noTable = c == QByteArray("pg") ? "relation \"nosuch\" does not exist"
                                                          : "no such table: nosuch";
            // clang-format off
            QTest::newRow(d + " syntax error") << c << "syntax" << "syntax error" << "-";
            QTest::newRow(d + " unknown table") << c << "table" << noTable << "-";
            QTest::newRow(d + " unknown table, prepared") << c << "prepare" << noTable << "-";
            QTest::newRow(d + " empty list, fresh query") << c << "emptylist" << "-" << none;
            QTest::newRow(d + " empty text, fresh query") << c << "emptytext" << "-" << none;
            // An empty fragment is contained in any text, so this row accepts either a driver
            // error or the fallback.
            QTest::newRow(d + " nothing prepared") << c << "unprepared" << "" << none;
            QTest::newRow(d + " list with unknown table") << c << "list" << noTable << "-";
            QTest::newRow(d + " closed connection") << c << "closed" << "-" << closed;
            // clang-format on
        }
    }

    // Each row runs twice, silent and then not. Silent: err must equal the expected text and
    // nothing is recorded. Otherwise err stays "untouched" and exactly one message is recorded,
    // with the full failure text.
    void failures()
    {
        QFETCH(QString, connection);
        QFETCH(QString, kind);
        QFETCH(QString, fragment);
        QFETCH(QString, fallback);

        const QString closedName = connection + "_closed";
        if (kind == "closed") {
            // A clone under its own name is closed instead of the shared connection, so other
            // tests keep an open one; pg is opened with the same credentials as in initTestCase.
            QSqlDatabase c = QSqlDatabase::cloneDatabase(db(connection), closedName);
            QVERIFY(connection == "pg" ? c.open(OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword()) : c.open());
        }
        const QString conn = kind == "closed" ? closedName : connection;

        for (bool silent : {true, false}) {
            failed.clear();
            QString err = "untouched";
            QString shown; // the statement the message must name
            bool ok;
            {
                // The query is created while the connection is open; for the closed kind, the
                // connection is closed right after, so QAct meets a query whose database is no
                // longer open.
                QSqlQuery q(db(conn));
                if (kind == "closed")
                    db(conn).close();
                if (kind == "syntax") {
                    ok = QAct(q, "selec * from t", silent, false, &err);
                    shown = "selec * from t";
                } else if (kind == "table") {
                    ok = QActFirst(q, "select * from nosuch  ", silent, false, &err);
                    // The trailing spaces are kept on purpose.
                    shown = "select * from nosuch  "; // as passed, not as the driver layer stored it
                } else if (kind == "prepare") {
                    ok = QAct(q, "select * from nosuch where id=:id", silent, true, &err);
                    shown = "select * from nosuch where id=:id";
                    if (ok && connection == "pg") {
                        // psqlODBC defers the check to the execution, which names the prepared text.
                        q.bindValue(":id", 1);
                        // An empty statement with prepare-only runs the prepared text, to reach
                        // the error at execution.
                        ok = QAct(q, "", silent, true, &err);
                    }
                } else if (kind == "emptylist") {
                    ok = QAct(q, QStringList(), silent, false, &err);
                    shown = "";
                } else if (kind == "emptytext") {
                    ok = QActFirst(q, "", silent, false, &err);
                    shown = "";
                } else if (kind == "unprepared") {
                    ok = QAct(q, QStringList(), silent, true, &err);
                    shown = "";
                } else if (kind == "list") {
                    ok = QAct(q, QStringList({"select *", "from nosuch", ""}), silent, false, &err);
                    // The trailing empty item adds a final line feed to the joined text.
                    shown = "select *\nfrom nosuch"; // the query's last statement, trimmed by Qt
                    QCOMPARE(q.lastQuery(), shown);
                } else {
                    ok = QAct(q, "select * from t", silent, false, &err);
                    shown = "select * from t";
                }
                QVERIFY(!ok);
                // A failure of any kind leaves the query inactive.
                QVERIFY(!q.isActive());
                const QSqlError e = q.lastError();
                QString expected = fallback;
                // The expected text depends on whether the driver reported anything. A syntax
                // error gives database text, a space, then driver text; an empty list on a fresh
                // query leaves both empty, so the fallback applies.
                if (e.databaseText().size() + e.driverText().size() > 0) {
                    // The driver's error, composed as the library fixes it.
                    expected = e.databaseText() + ' ' + e.driverText();
                    QVERIFY2(expected.contains(fragment), qPrintable(expected));
                }
                if (silent) {
                    QCOMPARE(err, expected);
                    QCOMPARE(failed.size(), 0);
                } else {
                    QCOMPARE(err, QString("untouched"));
                    QCOMPARE(failed.size(), 1);
                    // shown is empty for the empty-input kinds, so the message names an empty
                    // statement.
                    QCOMPARE(failed[0].text, failureMessage(shown, expected));
                    QCOMPARE(failed[0].type, 1);
                    QCOMPARE(failed[0].buttons, 1024);
                    QCOMPARE(failed[0].parent, defaultMessageParent);
                }
            }
            // The clone is reopened after each pass so the next pass repeats the same steps from
            // an open connection.
            if (kind == "closed" && connection == "pg")
                QVERIFY(db(conn).open(OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword()));
            else if (kind == "closed")
                QVERIFY(db(conn).open());
        }
        // Removes the clone so it does not outlive this row.
        if (kind == "closed")
            OdbcTestEnv::closeConnection(closedName);
    }

    // A failed re-execution of the last text names that text.
    void failedReexecutionNamesLastText_data() { driver_data(); }
    void failedReexecutionNamesLastText()
    {
        QFETCH(QString, connection);
        QSqlQuery q(db(connection));
        // The first call fails silently; the second passes empty text, which reruns the failed
        // statement non-silently.
        QVERIFY(!QAct(q, "select * from nosuch", true, false, nullptr));
        QVERIFY(!QAct(q, "", false, false, nullptr));
        QCOMPARE(failed.size(), 1);
        // The message names "select * from nosuch" although the call passed empty text; only the
        // prefix is compared because the error part is driver-specific.
        QVERIFY(failed[0].text.startsWith(failureMessage("select * from nosuch", "")));
    }

    // The message goes to defaultMessageParent, whatever it is: the library only passes the
    // pointer on.
    void hookGetsDefaultParent()
    {
        // Any distinct non-null value serves, since the test only compares the pointer the hook
        // receives.
        QWidget *const parentWidget = reinterpret_cast<QWidget *>(0x10);
        defaultMessageParent = parentWidget;
        QSqlQuery q(db("sqlite"));
        QVERIFY(!QAct(q, "select * from nosuch", false, false, nullptr));
        // Reset before the checks, so that a failing QCOMPARE does not leave the pointer set for
        // later tests.
        defaultMessageParent = nullptr;
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed[0].parent, parentWidget);
    }

    // Silent mode with a null error pointer: both forms return false and record nothing, and the
    // driver error stays available from lastError.
    void silentWithoutErrorText()
    {
        QSqlQuery q(db("odbc"));
        QVERIFY(!QAct(q, "select * from nosuch", true, false, nullptr));
        QVERIFY(!QActFirstSilent(q, "select * from nosuch"));
        QCOMPARE(failed.size(), 0);
        QVERIFY(q.lastError().isValid());
    }

    // err already holds text; successful calls in silent, non-silent and prepare-only modes leave
    // it unchanged, so one variable can be kept across calls.
    void errorTextKeptAfterSuccess()
    {
        QSqlQuery q(db("odbc"));
        QString err = "earlier failure";
        QVERIFY(QAct(q, "select * from t", true, false, &err));
        QVERIFY(QActFirst(q, "select * from t", false, false, &err));
        QVERIFY(QAct(q, "select * from t where id=:id", true, true, &err));
        QCOMPARE(err, QString("earlier failure"));
    }

    // The QESqlQuery forms finish and move through the signalling methods.
    void signallingForms()
    {
        // The lambdas capture order and q by reference and record each signal in order; scrolled
        // also records the row value current when it fires.
        QESqlQuery q(nullptr, db("sqlite"));
        QStringList order;
        connect(&q, &QESqlQuery::beforeFinish, [&] { order << "beforeFinish"; });
        connect(&q, &QESqlQuery::beforeScroll, [&] { order << "beforeScroll"; });
        connect(&q, &QESqlQuery::scrolled, [&] { order << "scrolled:" + q.value(0).toString(); });

        // QActFirst emits beforeFinish, then beforeScroll, then scrolled, by which time the first
        // row "one" is current.
        QVERIFY(QActFirst(q, "select name from t order by id", true, false, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish", "beforeScroll", "scrolled:one"}));
        order.clear();
        // A plain QAct finishes but does not move, so only beforeFinish is emitted.
        QVERIFY(QAct(q, "select name from t order by id", true, false, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish"}));
        order.clear();
        // An empty result still emits beforeScroll but no scrolled.
        QVERIFY(QActFirst(q, "select id from empty_t", true, false, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish", "beforeScroll"}));
        order.clear();
        // Prepare finishes; running the prepared statement does not.
        QVERIFY(QAct(q, "select name from t where id=:id", true, true, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish"}));
        order.clear();
        q.bindValue(":id", 3);
        QVERIFY(QActFirst(q, "", true, true, nullptr));
        QCOMPARE(order, QStringList({"beforeScroll", "scrolled:three"}));
        order.clear();
        // A non-SELECT moves nothing.
        QVERIFY(QActFirst(q, "update t set v=v", true, false, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish"}));
        order.clear();
        // A failed statement still emits beforeFinish before the hook records the message.
        QVERIFY(!QAct(q, "select * from nosuch", false, false, nullptr));
        QCOMPARE(order, QStringList({"beforeFinish"}));
        QCOMPARE(failed.size(), 1);
        // The first 40 characters cover the prefix and the statement but not the driver-specific
        // error.
        QCOMPARE(failed[0].text.left(40), failureMessage("select * from nosuch", "").left(40));
    }
};

QTEST_GUILESS_MAIN(TestSqlExec)
#include "tst_sqlexec.moc"
