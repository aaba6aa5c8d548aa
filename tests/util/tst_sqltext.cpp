/*
 * Tests SQL text builders: quoting, Oracle and ODBC string literals, sqlLiteral conversion of
 * QVariant values by target type, nullable conditions, copytablestruc column lists and two field
 * helpers. initTestCase creates one SQLite file with tables people and kinds and opens it through
 * an ODBC DSN as "odbc" and directly through QSQLITE as "sqlite". The round-trip, condition and
 * column-list tests run real queries on these. A MessageRecorder, cleared in init, lets tests
 * check that nothing is shown on success and that one message is shown for an unsupported column
 * type.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "formatsettings.h"
#include "messagerecorder.h"
#include "odbcenv.h"
#include "sqltext.h"

// SQL text builders: literals, conditions and column lists.
class TestSqlText : public QObject
{
    Q_OBJECT
    OdbcTestEnv *env = nullptr;
    MessageRecorder shown;

private slots:
    void initTestCase()
    {
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        QString err;
        // people gets one row; kinds stays empty and serves only for its column types.
        const QString file = env->createSqliteFile(
            "struct.db",
            "create table people (id integer primary key autoincrement, name varchar(20), born date);"
            "create table kinds (i integer, d double, b blob, ts timestamp, t time, s varchar(5));"
            "insert into people (name, born) values ('A', '2001-02-03');",
            &err);
        QVERIFY2(!file.isEmpty(), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_struct", file));
        QVERIFY2(OdbcTestEnv::openOdbc("odbc", "pm_struct", {}, {}, &err).isOpen(), qPrintable(err));
        // QSQLITE opens the same file as the ODBC DSN, so both connections see the same tables.
        QSqlDatabase lite = QSqlDatabase::addDatabase("QSQLITE", "sqlite");
        lite.setDatabaseName(file);
        QVERIFY(lite.open());
    }
    void cleanupTestCase()
    {
        OdbcTestEnv::closeConnection("odbc");
        OdbcTestEnv::closeConnection("sqlite");
        delete env;
    }
    void init() { shown.clear(); }

    void quotedText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QChar>("quote");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("empty") << "" << QChar('\'') << "''";
        QTest::newRow("one quote") << "'" << QChar('\'') << "''''";
        QTest::newRow("inside") << "it's" << QChar('\'') << "'it''s'";
        QTest::newRow("other quote kept") << "a\"b'" << QChar('\'') << "'a\"b'''";
        QTest::newRow("double quote") << "a\"b" << QChar('"') << "\"a\"\"b\"";
        // clang-format on
    }
    void quotedText()
    {
        QFETCH(QString, text);
        QFETCH(QChar, quote);
        QFETCH(QString, expected);
        QCOMPARE(quoted(text, quote), expected);
    }

    void literals_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("oracle");
        QTest::addColumn<QString>("odbc");
        // clang-format off
        QTest::newRow("empty") << "" << "''" << "''";
        QTest::newRow("plain") << "abc" << "'abc'" << "'abc'";
        QTest::newRow("single quote") << "it's" << "'it''s'" << "'it''s'";
        QTest::newRow("double quote inside") << "ab\"cd" << "'ab'||chr(34)||'cd'" << "'ab'+{fn CHAR(34)}+'cd'";
        QTest::newRow("only a double quote") << "\"" << "chr(34)" << "{fn CHAR(34)}";
        QTest::newRow("starts with a backtick") << "`ab" << "chr(96)||'ab'" << "{fn CHAR(96)}+'ab'";
        QTest::newRow("ends with a backtick") << "ab`" << "'ab'||chr(96)" << "'ab'+{fn CHAR(96)}";
        QTest::newRow("two in a row") << "a\"`b" << "'a'||chr(34)||chr(96)||'b'" << "'a'+{fn CHAR(34)}+{fn CHAR(96)}+'b'";
        QTest::newRow("quotes in pieces") << "it's \"x\"" << "'it''s '||chr(34)||'x'||chr(34)"
                                          << "'it''s '+{fn CHAR(34)}+'x'+{fn CHAR(34)}";
        QTest::newRow("only specials") << "``" << "chr(96)||chr(96)" << "{fn CHAR(96)}+{fn CHAR(96)}";
        // clang-format on
    }
    void literals()
    {
        QFETCH(QString, text);
        QFETCH(QString, oracle);
        QFETCH(QString, odbc);
        QCOMPARE(oracleLiteral(text), oracle);
        QCOMPARE(odbcLiteral(text), odbc);
    }

    // An ODBC literal is an expression the database gives back as the original text.
    void odbcLiteralRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        // clang-format off
        QTest::newRow("double quote") << "ab\"cd";
        QTest::newRow("mixed") << "`it's` \"q\"";
        QTest::newRow("only a backtick") << "`";
        // clang-format on
    }
    void odbcLiteralRoundTrip()
    {
        QFETCH(QString, text);
        // SQLite concatenates with ||; its ODBC driver knows {fn CHAR()}.
        QString expr = odbcLiteral(text);
        // Rewrites only the joins between pieces, e.g. 'ab'+{fn CHAR(34)}+'cd' becomes 'ab'||{fn
        // CHAR(34)}||'cd'.
        expr.replace("}+'", "}||'").replace("'+{", "'||{").replace("}+{", "}||{");
        QSqlQuery q(QSqlDatabase::database("odbc"));
        QVERIFY2(q.exec("select " + expr), qPrintable(expr));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), text);
    }

    void literalsOfValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("forSql");
        QTest::addColumn<bool>("roundReals");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("expected"); // out after the call (starts as "keep")

        // Short names for the QVariant type ids keep each row on one line; the type column is an
        // int, cast back to QVariant::Type in the test.
        const int I = QVariant::Int, U = QVariant::UInt, L = QVariant::LongLong, UL = QVariant::ULongLong;
        const int D = QVariant::Double, DA = QVariant::Date, T = QVariant::Time, DT = QVariant::DateTime;
        const int S = QVariant::String, B = QVariant::Bool;
        // clang-format off
        QTest::newRow("null int, sql") << QVariant(QVariant::Int) << I << true << false << true << "null";
        QTest::newRow("null text, display") << QVariant(QVariant::String) << S << false << false << true << "";
        QTest::newRow("null date-time as double") << QVariant(QVariant::DateTime) << D << true << false << true << "null";
        QTest::newRow("bool true") << QVariant(true) << B << true << false << true << "1";
        QTest::newRow("bool from text") << QVariant("false") << B << false << false << true << "0";
        QTest::newRow("int") << QVariant(-42) << I << true << false << true << "-42";
        QTest::newRow("int from text") << QVariant("17") << I << true << false << true << "17";
        // When conversion fails, sqlLiteral returns false and leaves out as it was. "2.6" fails as
        // Int without rounding but gives 3 with roundReals, and -2.5 rounds away from zero to -3.
        QTest::newRow("real text as int") << QVariant("2.6") << I << true << false << false << "keep";
        QTest::newRow("real text as int, rounded") << QVariant("2.6") << I << true << true << true << "3";
        QTest::newRow("negative half, rounded away from zero") << QVariant(-2.5) << I << true << true << true << "-3";
        QTest::newRow("half, rounded") << QVariant(2.5) << I << false << true << true << "3";
        QTest::newRow("letters as int, rounded") << QVariant("abc") << I << true << true << false << "keep";
        QTest::newRow("text above 32 bits as int") << QVariant("5000000000") << I << true << false << false << "keep";
        // -1 converted to an unsigned type wraps, giving 4294967295 for UInt and
        // 18446744073709551615 for ULongLong.
        QTest::newRow("uint of -1") << QVariant(-1) << U << true << false << true << "4294967295";
        QTest::newRow("long long") << QVariant(qlonglong(5000000000LL)) << L << true << false << true << "5000000000";
        QTest::newRow("long long from text") << QVariant("-9000000000") << L << true << false << true << "-9000000000";
        QTest::newRow("long long rounded") << QVariant("4294967296.5") << L << true << true << true << "4294967297";
        QTest::newRow("ulonglong of -1") << QVariant(-1) << UL << true << false << true << "18446744073709551615";
        QTest::newRow("double") << QVariant(2.5) << D << true << false << true << "2.5";
        // Doubles are written with at most 8 decimals, so one third gives 0.33333333.
        QTest::newRow("double, 8 decimals") << QVariant(1.0 / 3) << D << true << false << true << "0.33333333";
        QTest::newRow("double from C text") << QVariant("1.25") << D << true << false << true << "1.25";
        QTest::newRow("double from letters") << QVariant("x1") << D << true << false << false << "keep";
        // In SQL form a date is #M/D/YYYY#, while for display fixedFormat gives 05.01.2012.
        QTest::newRow("date") << QVariant(QDate(2012, 1, 5)) << DA << true << false << true << "#1/5/2012#";
        QTest::newRow("date, display") << QVariant(QDate(2012, 1, 5)) << DA << false << false << true << "05.01.2012";
        QTest::newRow("date from letters") << QVariant("soon") << DA << true << false << false << "keep";
        // A time alone is written in SQL form with the fixed date 12/30/1899 in front.
        QTest::newRow("time") << QVariant(QTime(7, 8, 9)) << T << true << false << true << "#12/30/1899 07:08:09#";
        QTest::newRow("time, display") << QVariant(QTime(7, 8, 9)) << T << false << false << true << "07:08:09";
        QTest::newRow("invalid time") << QVariant("25:99") << T << true << false << false << "keep";
        // A date-time at midnight is written as the date alone. Milliseconds are dropped first, so
        // 999 ms past midnight also gives the date alone, and 13:05:00.500 gives 13:05:00.
        QTest::newRow("midnight") << QVariant(QDateTime(QDate(2012, 1, 5), QTime(0, 0))) << DT << true << false << true << "#1/5/2012#";
        QTest::newRow("one second past") << QVariant(QDateTime(QDate(2012, 1, 5), QTime(0, 0, 1))) << DT << true << false << true << "#1/5/2012 00:00:01#";
        QTest::newRow("milliseconds dropped") << QVariant(QDateTime(QDate(2012, 11, 25), QTime(13, 5, 0, 500))) << DT << true << false << true << "#11/25/2012 13:05:00#";
        QTest::newRow("milliseconds only") << QVariant(QDateTime(QDate(2012, 1, 5), QTime(0, 0, 0, 999))) << DT << true << false << true << "#1/5/2012#";
        QTest::newRow("date-time, display") << QVariant(QDateTime(QDate(2012, 1, 5), QTime(0, 0, 1))) << DT << false << false << true << "05.01.2012 00:00:01";
        QTest::newRow("date as date-time") << QVariant(QDate(2012, 1, 5)) << DT << true << false << true << "#1/5/2012#";
        QTest::newRow("text") << QVariant("it's") << S << true << false << true << "'it''s'";
        QTest::newRow("text, display") << QVariant("it's") << S << false << false << true << "it's";
        QTest::newRow("number as text") << QVariant(12) << S << true << false << true << "'12'";
        // An Invalid target type falls back to the quoted text form.
        QTest::newRow("invalid type") << QVariant("x") << int(QVariant::Invalid) << true << false << true << "'x'";
        QTest::newRow("bytes") << QVariant(QByteArray("a'b")) << int(QVariant::ByteArray) << true << false << true << "'a''b'";
        // clang-format on
    }
    void literalsOfValues()
    {
        QFETCH(QVariant, value);
        QFETCH(int, type);
        QFETCH(bool, forSql);
        QFETCH(bool, roundReals);
        QFETCH(bool, ok);
        QFETCH(QString, expected);
        QString out = "keep";
        // fixedFormat is the format record used for the display texts above.
        QCOMPARE(sqlLiteral(value, QVariant::Type(type), out, fixedFormat, forSql, roundReals), ok);
        QCOMPARE(out, expected);
    }

    // Text values convert to numbers by the system's locale first, then by the C locale.
    void numbersFromLocaleText()
    {
        QString out;
        // The result depends on the system locale: with a comma decimal point "2,5" converts and
        // is written with a dot in SQL form; otherwise the call fails.
        const bool comma = QLocale().decimalPoint() == ',';
        QCOMPARE(sqlLiteral(QVariant("2,5"), QVariant::Double, out, fixedFormat, true, false), comma);
        if (comma)
            QCOMPARE(out, QString("2.5"));
        // "2.5" converts under any locale through the C-locale fallback.
        QVERIFY(sqlLiteral(QVariant("2.5"), QVariant::Double, out, fixedFormat, true, false));
        QCOMPARE(out, QString("2.5"));
        // The display text of a date follows the record passed.
        QVERIFY(sqlLiteral(QVariant(QDate(2012, 1, 5)), QVariant::Date, out, localeFormat, false, false));
        // The expected text comes from localeFormat itself, so the check holds under any system
        // locale.
        QCOMPARE(out, localeFormat.locale->toString(QDate(2012, 1, 5), localeFormat.shortDateFormat));
    }

    void conditions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("unknownAsNull");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("null") << QVariant(QVariant::String) << false << "lcode is null";
        QTest::newRow("text") << QVariant("00") << false << "lcode='00'";
        QTest::newRow("?? as text") << QVariant("??") << false << "lcode='?\?'";
        QTest::newRow("quote doubled") << QVariant("a'b") << false << "lcode='a''b'";
        QTest::newRow("null as unknown") << QVariant() << true << "(lcode is null or lcode='?\?')";
        QTest::newRow("?? as unknown") << QVariant("??") << true << "(lcode is null or lcode='?\?')";
        // An empty string is compared as text and never treated as null.
        QTest::newRow("empty text is no null") << QVariant("") << true << "lcode=''";
        QTest::newRow("number") << QVariant(10) << true << "lcode='10'";
        // The value goes through quote doubling, so embedded quotes stay inside one literal.
        QTest::newRow("injection stays a literal") << QVariant("x' or '1'='1") << true << "lcode='x'' or ''1''=''1'";
        // clang-format on
    }
    void conditions()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, unknownAsNull);
        QFETCH(QString, expected);
        QCOMPARE(nullableCondition("lcode", value, unknownAsNull), expected);
    }

    // The condition selects what it says on a real table.
    void conditionsOnData()
    {
        QSqlDatabase db = QSqlDatabase::database("sqlite");
        QSqlQuery q(db);
        QVERIFY(q.exec("create temp table codes (lcode varchar(4))"));
        for (const char *v : {"00", "??", "a'b"})
            QVERIFY(q.exec(QString("insert into codes values (%1)").arg(quoted(v, '\''))));
        QVERIFY(q.exec("insert into codes values (null)"));
        auto count = [&](const QString &where) {
            QSqlQuery c(db);
            c.exec("select count(*) from codes where " + where);
            c.next();
            return c.value(0).toInt();
        };
        QCOMPARE(count(nullableCondition("lcode", QVariant(), true)), 2);
        QCOMPARE(count(nullableCondition("lcode", "??", true)), 2);
        QCOMPARE(count(nullableCondition("lcode", "??", false)), 1);
        QCOMPARE(count(nullableCondition("lcode", QVariant(QVariant::String), false)), 1);
        QCOMPARE(count(nullableCondition("lcode", "a'b", true)), 1);
        QVERIFY(q.exec("drop table codes"));
    }

    // Dialects 0 and 1 map the same column types to different type names; dialect 2 and a query
    // that was never executed both leave an empty list.
    void columnLists_data()
    {
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("select");
        QTest::addColumn<int>("dialect");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("people, dialect 0") << "odbc" << "select id, name, born from people" << 0
                                           << "id counter,name varchar(20),born date";
        QTest::newRow("people, dialect 1") << "odbc" << "select id, name, born from people" << 1
                                           << "id integer primary key not null unique,name varchar(20),born date";
        QTest::newRow("kinds, dialect 0") << "odbc" << "select * from kinds" << 0
                                          << "i integer,d float,b memo,ts date,t date,s varchar(5)";
        QTest::newRow("kinds, dialect 1") << "odbc" << "select * from kinds" << 1
                                          << "i integer,d float,b blob,ts datetime,t time,s varchar(5)";
        // QSQLITE reports no length for varchar, so the length is written as -1.
        QTest::newRow("length not reported") << "sqlite" << "select name from people" << 0 << "name varchar(-1)";
        QTest::newRow("other dialect") << "odbc" << "select * from kinds" << 2 << "";
        QTest::newRow("no result") << "odbc" << "" << 0 << "";
        // clang-format on
    }
    void columnLists()
    {
        QFETCH(QString, connection);
        QFETCH(QString, select);
        QFETCH(int, dialect);
        QFETCH(QString, expected);
        QSqlQuery q(QSqlDatabase::database(connection));
        if (!select.isEmpty())
            QVERIFY(q.exec(select));
        QString columns = "old";
        // On success the previous content ("old") is replaced entirely.
        QVERIFY(copytablestruc(q, columns, dialect));
        QCOMPARE(columns, expected);
        QCOMPARE(shown.size(), 0);
    }

    void unsupportedColumn()
    {
        QSqlQuery q(QSqlDatabase::database("sqlite"));
        QVERIFY(q.exec("select 1 as a, null as x, 2 as y"));
        // A column of null values has type Invalid under QSQLITE.
        QCOMPARE(q.record().field(1).type(), QVariant::Invalid);
        QString columns;
        // copytablestruc stops at the unsupported column and returns false: the list keeps what
        // was built so far, "a integer,x ", y is never reached, and one message names the empty
        // type name.
        QVERIFY(!copytablestruc(q, columns, 1));
        QCOMPARE(columns, QString("a integer,x "));
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].type, 1);
        QCOMPARE(shown[0].text,
                 QString("copytablestruc: операция прервана.\nТип данных \"\" в таблице не поддерживается!"));
    }

    void fieldHelpers()
    {
        // fieldToBool gives false for a null field and for 0, and true for 2 and for the text
        // "true".
        QSqlField f("x", QVariant::Int);
        QVERIFY(!fieldToBool(f)); // null
        f.setValue(0);
        QVERIFY(!fieldToBool(f));
        f.setValue(2);
        QVERIFY(fieldToBool(f));
        QSqlField t("t", QVariant::String);
        t.setValue("true");
        QVERIFY(fieldToBool(t));

        QCOMPARE(fieldTypeName(nullptr, QVariant::Invalid), QString("???"));
        QCOMPARE(fieldTypeName(nullptr, QVariant::Int), QString("int"));
        QSqlField d("d", QVariant::Double);
        QCOMPARE(fieldTypeName(&d, QVariant::Int), QString("double"));
        QSqlField none("n", QVariant::Invalid);
        QCOMPARE(fieldTypeName(&none, QVariant::Int), QString("???"));
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
