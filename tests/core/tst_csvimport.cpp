/*
 * Fixture flow: initTestCase creates the environment, the SQLite file with kSchema and the data
 * source "pm_csv" once, and init puts imp back to its two old rows before every test function and
 * every data row. That lets each test judge an import by whether those rows are gone or still
 * there. The data-driven cases call the split, convert, name-check and statement helpers directly.
 * The rest write CSV files into a temporary directory and run importCsv end to end. The PostgreSQL
 * case runs only when a server is configured.
 */
#include <QtTest>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTextCodec>

#include "csvimport.h"
#include "odbcenv.h"
#include "sqliterows.h"
#include "testdb.h"

// The CSV import on a private SQLite data source through the SQLite3 ODBC driver: line
// splitting, field conversion by column type, name checks and whole imports with their
// failures. The table content is read back through QSQLITE on the same file.
namespace {

// imp has one column per type the conversions handle. other exists so a refused import can be
// shown to touch no second table. "Mixed Case" needs quoted identifiers for its blank and
// upper-case letters.
const char *const kSchema =
    "create table imp (id integer primary key, name varchar(40), f double, d date, t time,"
    " dt timestamp, b boolean, big bigint);\n"
    "create table other (x integer);\n"
    "create table \"Mixed Case\" (\"Col One\" integer, v varchar(10));\n";

// Tests that expect an untouched table compare against ids 100 and 101 or a count of 2. Each
// statement ends in ';' because runLite runs every ';'-separated piece on its own.
const char *const kOldRows = "delete from imp;\n"
                             "insert into imp (id, name) values (100, 'old one');\n"
                             "insert into imp (id, name) values (101, 'old two');\n";

// All eight imp columns in table order, so a data line under it needs exactly eight fields, that
// is seven ';'.
const char *const kHeader = "id;name;f;d;t;dt;b;big";

} // namespace

class TestCsvImport : public QObject
{
    Q_OBJECT
    OdbcTestEnv *env = nullptr;
    // Both the ODBC data source and the QSQLITE read-back point at this one file.
    QString dbFile;
    // The CSV files live here; the directory and its files go when the test object is destroyed.
    QTemporaryDir files;
    // Never reset, so every file of the run gets a new name: in1.csv, in2.csv and so on.
    int fileCount = 0;

    // Runs SQL on the database file through its own QSQLITE connection.
    bool runLite(const QString &sql)
    {
        bool ok = true;
        {
            // The handles live in an inner scope so that no QSqlDatabase or QSqlQuery still refers
            // to "lite" when removeDatabase runs.
            QSqlDatabase l = QSqlDatabase::addDatabase("QSQLITE", "lite");
            l.setDatabaseName(dbFile);
            ok = l.open();
            QSqlQuery q(l);
            // Callers must keep ';' out of string literals, since the text is cut at every ';'.
            // Empty pieces, such as the one after the final ';', are skipped.
            for (const QString &statement : sql.split(';', Qt::SkipEmptyParts)) {
                if (!statement.trimmed().isEmpty() && !q.exec(statement)) {
                    qWarning() << q.lastError().text() << statement;
                    ok = false;
                }
            }
        }
        // Removing the name lets the next call add "lite" again.
        QSqlDatabase::removeDatabase("lite");
        return ok;
    }

    // As the expected values show, sqliteRows gives one string per row with fields joined by '|'
    // and NULL written as "<null>".
    QStringList rows(const QString &sql) { return sqliteRows(dbFile, sql); }

    QString writeFile(const QByteArray &bytes)
    {
        // The pre-increment makes the first file in1.csv.
        const QString name = files.filePath(QStringLiteral("in%1.csv").arg(++fileCount));
        QFile f(name);
        // An empty path signals failure. The bytes are written raw, so callers choose the
        // encoding, a byte-order mark and the line ends.
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write(bytes);
        return name;
    }

    QString writeLines(const QStringList &lines)
    {
        // Lines are joined and terminated with CRLF, then encoded as windows-1251. For example,
        // {"id;name", "1;x"} becomes "id;name\r\n1;x\r\n", and Cyrillic letters become single
        // bytes.
        return writeFile(QTextCodec::codecForName("windows-1251")->fromUnicode(lines.join("\r\n") + "\r\n"));
    }

    CsvImportResult import(const QString &file, const QString &table = QStringLiteral("imp"),
                           QVector<qint64> *progress = nullptr)
    {
        // Uses the data source pm_csv with an empty user and password. The callback appends each
        // reported count only when a vector was given, so callers without one pass nothing.
        return importCsv(file, table, QStringLiteral("pm_csv"), QString(), QString(), [progress](qint64 n) {
            if (progress)
                progress->append(n);
        });
    }

private slots:
    void initTestCase()
    {
        // Allocated here and deleted in cleanupTestCase.
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        QString err;
        // An empty path means failure, with the reason in err.
        dbFile = env->createSqliteFile("csv.db", kSchema, &err);
        QVERIFY2(!dbFile.isEmpty(), qPrintable(err));
        // The data source name is what importCsv and openOdbc use to reach the file.
        QVERIFY(env->addSqliteDsn("pm_csv", dbFile));
        QVERIFY(files.isValid());
    }
    void cleanupTestCase() { delete env; }
    // QtTest calls init before each data row as well, so every row of a data-driven import test
    // starts from ids 100 and 101.
    void init() { QVERIFY(runLite(kOldRows)); }
    // Every import leaves the test connection removed.
    void cleanup() { QVERIFY(!QSqlDatabase::contains(testConnectionName)); }

    void lineFields_data()
    {
        // In these rows only ';' separates fields, and double quotes group a field and are
        // dropped. A trailing ';' adds an empty last field.
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        // clang-format off
        QTest::newRow("quoted names") << "\"id\";\"name\"" << QStringList{"id", "name"};
        QTest::newRow("quoted delimiter") << "1;\"a;b\"" << QStringList{"1", "a;b"};
        QTest::newRow("empty between") << "1;;;4" << QStringList{"1", "", "", "4"};
        QTest::newRow("empty last") << "1;2;" << QStringList{"1", "2", ""};
        QTest::newRow("comma is no delimiter") << "1,5;x" << QStringList{"1,5", "x"};
        // An empty line yields no fields, not one empty field. The whole-import cases report it as
        // too few fields.
        QTest::newRow("empty line") << "" << QStringList{};
        // clang-format on
    }
    void lineFields()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(csvLineFields(line), fields);
    }

    void fieldValue_data()
    {
        // The type is carried as int and cast back to QVariant::Type in fieldValue.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("error");
        // Stands for "no value" in failing rows; fieldValue compares the value only when no error
        // is expected.
        const QVariant none;
        // clang-format off
        QTest::newRow("int") << int(QVariant::Int) << "-42" << QVariant(-42) << "";
        // Integer types refuse a fractional form even when the fraction is zero, and unsigned
        // types refuse a sign.
        QTest::newRow("int refuses 12.0") << int(QVariant::Int) << "12.0" << none << "not int type: \"12.0\"";
        QTest::newRow("uint refuses -1") << int(QVariant::UInt) << "-1" << none << "not uint type: \"-1\"";
        QTest::newRow("uint") << int(QVariant::UInt) << "7" << QVariant(7u) << "";
        QTest::newRow("longlong") << int(QVariant::LongLong) << "9000000000" << QVariant(9000000000LL) << "";
        QTest::newRow("longlong refuses text") << int(QVariant::LongLong) << "x1" << none
                                               << "not longlong type: \"x1\"";
        QTest::newRow("ulonglong refuses sign") << int(QVariant::ULongLong) << "-5" << none
                                                << "not ulonglong type: \"-5\"";
        QTest::newRow("double point") << int(QVariant::Double) << "1.5" << QVariant(1.5) << "";
        // A decimal comma is accepted as well as a point, so "1,5" converts like "1.5".
        QTest::newRow("double comma") << int(QVariant::Double) << "1,5" << QVariant(1.5) << "";
        QTest::newRow("double refuses text") << int(QVariant::Double) << "1.5x" << none
                                             << "not double type: \"1.5x\"";
        // Dates are day.month.year, with or without leading zeros; the ISO form is refused.
        QTest::newRow("date") << int(QVariant::Date) << "5.3.2012" << QVariant(QDate(2012, 3, 5)) << "";
        QTest::newRow("date padded") << int(QVariant::Date) << "05.03.2012" << QVariant(QDate(2012, 3, 5)) << "";
        QTest::newRow("date iso refused") << int(QVariant::Date) << "2012-03-05" << none
                                          << "not QDate type: \"2012-03-05\"";
        // A day past the end of its month is refused, not rolled into the next month.
        QTest::newRow("date 31.2 refused") << int(QVariant::Date) << "31.2.2012" << none
                                           << "not QDate type: \"31.2.2012\"";
        QTest::newRow("time") << int(QVariant::Time) << "7:05:00" << QVariant(QTime(7, 5, 0)) << "";
        // Times need hours, minutes and seconds; a value without seconds is refused.
        QTest::newRow("time refused") << int(QVariant::Time) << "7:05" << none << "not QTime type: \"7:05\"";
        // The result is a UTC QDateTime holding exactly the clock fields that were written.
        QTest::newRow("datetime") << int(QVariant::DateTime) << "5.3.2012 17:05:09"
                                  << QVariant(QDateTime(QDate(2012, 3, 5), QTime(17, 5, 9), Qt::UTC)) << "";
        // clang-format on
        // Clock fields whatever the machine's zone: 2:30 does not exist in Berlin that night.
        // clang-format off
        QTest::newRow("datetime in a daylight-saving gap")
            << int(QVariant::DateTime) << "29.3.2026 2:30:00"
            << QVariant(QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::UTC)) << "";
        QTest::newRow("datetime with no such date") << int(QVariant::DateTime) << "31.2.2012 10:00:00" << none
                                                    << "not QDateTime type: \"31.2.2012 10:00:00\"";
        // 24 is no valid hour, so the whole date-time is refused even though the date part is
        // good.
        QTest::newRow("datetime with no such time") << int(QVariant::DateTime) << "5.3.2012 24:00:00" << none
                                                    << "not QDateTime type: \"5.3.2012 24:00:00\"";
        QTest::newRow("datetime refused") << int(QVariant::DateTime) << "5.3.2012" << none
                                          << "not QDateTime type: \"5.3.2012\"";
        // Booleans are not converted: the field comes back as a QString with the same text.
        QTest::newRow("bool as text") << int(QVariant::Bool) << "yes" << QVariant(QString("yes")) << "";
        // No trimming: blanks and a ';' inside the field survive unchanged.
        QTest::newRow("string as is") << int(QVariant::String) << " a;b " << QVariant(QString(" a;b ")) << "";
        // clang-format on
    }
    void fieldValue()
    {
        QFETCH(int, type);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, error);
        QVariant got;
        QString message;
        // The return value must be true exactly when no error is expected. The message is compared
        // in both cases, so success must leave it empty.
        QCOMPARE(csvFieldValue(field, QVariant::Type(type), got, message), error.isEmpty());
        QCOMPARE(message, error);
        if (error.isEmpty()) {
            // QVariant equality converts numbers, so comparing the type first keeps, for example,
            // an int 7 from passing for the expected uint 7.
            QCOMPARE(got.userType(), value.userType());
            QCOMPARE(got, value);
        }
    }

    // An empty field is a null of the column's type, a text column included.
    void emptyFieldIsTypedNull_data()
    {
        QTest::addColumn<int>("type");
        // clang-format off
        QTest::newRow("int") << int(QVariant::Int);
        QTest::newRow("string") << int(QVariant::String);
        QTest::newRow("date") << int(QVariant::Date);
        QTest::newRow("double") << int(QVariant::Double);
        // clang-format on
    }
    void emptyFieldIsTypedNull()
    {
        QFETCH(int, type);
        // Starts non-null, so a call that left got unchanged would fail the isNull check.
        QVariant got = 5;
        QString message;
        QVERIFY(csvFieldValue(QString(""), QVariant::Type(type), got, message));
        QVERIFY(got.isNull());
        // Not an untyped null: the null must report the requested column type.
        QCOMPARE(got.userType(), type);
        QVERIFY(message.isEmpty());
    }

    void nameRefusal_data()
    {
        // In these rows, names with a double, single or back quote, or with any control character
        // including C1 codes, are refused. Blanks and Cyrillic letters pass.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("refused");
        // clang-format off
        QTest::newRow("plain") << "imp" << false;
        QTest::newRow("blank and cyrillic") << QString::fromUtf8("Столбец 1") << false;
        QTest::newRow("double quote") << "a\"b" << true;
        QTest::newRow("leading double quote") << "\"imp\"" << true;
        QTest::newRow("single quote") << "a'b" << true;
        QTest::newRow("backquote") << "a`b" << true;
        QTest::newRow("line feed") << "a\nb" << true;
        QTest::newRow("tab") << "a\tb" << true;
        QTest::newRow("nul") << QString(QChar(0)) + "x" << true;
        QTest::newRow("C1 control") << QString("a") + QChar(0x85) << true;
        // clang-format on
    }
    void nameRefusal()
    {
        QFETCH(QString, name);
        QFETCH(bool, refused);
        const QString message = csvNameRefusal(name);
        // An empty message means the name is accepted.
        QCOMPARE(!message.isEmpty(), refused);
        if (refused)
            QCOMPARE(message, "invalid name (quote or control character): \"" + name + "\"");
    }

    // Names go into the statements as the driver escapes them; values only as placeholders.
    void statements()
    {
        QString err;
        {
            // The handle is scoped so it is destroyed before closeConnection removes "stm".
            QSqlDatabase db = OdbcTestEnv::openOdbc("stm", "pm_csv", {}, {}, &err);
            QVERIFY2(db.isOpen(), qPrintable(err));
            const QStringList columns{"Col One", "v"};
            // Column names are joined by ',' with no blank, in the order given.
            QCOMPARE(csvTypeStatement(db.driver(), "Mixed Case", columns),
                     QString("select \"Col One\",\"v\" from \"Mixed Case\" where \"Col One\" is null"));
            QCOMPARE(csvDeleteStatement(db.driver(), "Mixed Case"), QString("delete from \"Mixed Case\""));
            QCOMPARE(csvInsertStatement(db.driver(), "Mixed Case", columns),
                     QString("insert into \"Mixed Case\" (\"Col One\",\"v\") values (?,?)"));
            // An empty result means the table and every column exist under exactly these names.
            QCOMPARE(csvCheckNames(db, "Mixed Case", columns), QString());
        }
        OdbcTestEnv::closeConnection("stm");
    }

    // A whole import: every column type, quoted fields, empty fields as nulls, windows-1251
    // text, CRLF line ends; the old rows are gone and the count is reported per line.
    void importsEveryLine()
    {
        const QString file = writeLines({
            "\"id\";\"name\";\"f\";\"d\";\"t\";\"dt\";\"b\";\"big\"",
            "1;\"a;b\";1.5;5.3.2012;7:05:00;5.3.2012 17:05:09;1;9000000000",
            "2;;1,25;05.03.2012;23:59:59;;0;",
            QString::fromUtf8("3;Станция;;;;;;-1"),
            "4;gap;;;;29.3.2026 2:30:00;;",
        });
        QVector<qint64> progress;
        const CsvImportResult r = import(file, "imp", &progress);
        QCOMPARE(r.errorText, QString());
        QVERIFY(r.fileOpened);
        QCOMPARE(r.inserted, qint64(4));
        // One callback per inserted line, counting from 1.
        QCOMPARE(progress, (QVector<qint64>{1, 2, 3, 4}));
        // "1,25" is stored as 1.25, and the padded and unpadded dates give the same day.
        // Timestamps read back with milliseconds, empty fields become NULL, and the
        // daylight-saving-gap row keeps 02:30.
        QCOMPARE(rows("select id, name, f, d, t, dt, b, big from imp order by id"),
                 (QStringList{
                     "1|a;b|1.5|2012-03-05|07:05:00|2012-03-05 17:05:09.000|1|9000000000",
                     "2|<null>|1.25|2012-03-05|23:59:59|<null>|0|<null>",
                     QString::fromUtf8("3|Станция|<null>|<null>|<null>|<null>|<null>|-1"),
                     "4|gap|<null>|<null>|<null>|2026-03-29 02:30:00.000|<null>|<null>",
                 }));
    }

    // The same whole import into PostgreSQL through psqlODBC: its own column types (boolean,
    // bigint, timestamp) decide the conversions, and the values arrive as bound.
    void importsIntoPostgres()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QString err;
        // An empty name means the database could not be created; err says why.
        const QString name = env->createPostgresDatabase("csv", &err);
        QVERIFY2(!name.isEmpty(), qPrintable(err));
        QVERIFY(env->addPostgresDsn("pm_csv_pg", name));
        // Each check opens and closes its own connection "pgcheck", so none is left open while
        // importCsv runs. A statement without a result gives an empty list, and a failed open
        // gives a single "error: " line.
        const auto pgRows = [&](const QString &sql) {
            QStringList out;
            {
                const QSqlDatabase pg = OdbcTestEnv::openOdbc("pgcheck", "pm_csv_pg", OdbcTestEnv::pgUser(),
                                                              OdbcTestEnv::pgPassword(), &err);
                out = pg.isOpen() ? queryRows(pg, sql) : QStringList{"error: " + err};
            }
            OdbcTestEnv::closeConnection("pgcheck");
            return out;
        };
        // Created through ODBC in the new database, so imp exists here only for this test.
        QCOMPARE(pgRows("create table imp (id integer primary key, name varchar(40), f double precision,"
                        " d date, t time, dt timestamp, b boolean, big bigint)"),
                 QStringList());
        QCOMPARE(pgRows("insert into imp (id, name) values (100, 'old')"), QStringList());

        // Here the b column gets true and false, not 1 and 0.
        const QString file = writeLines({
            kHeader,
            "1;\"a;b\";1.5;5.3.2012;7:05:00;5.3.2012 17:05:09;true;9000000000",
            "2;;1,25;05.03.2012;23:59:59;;false;",
            QString::fromUtf8("3;Станция;;;;;;-1"),
        });
        // The PostgreSQL credentials go to the open routine; the empty callback means no progress
        // is reported.
        const CsvImportResult r = importCsv(file, "imp", "pm_csv_pg", OdbcTestEnv::pgUser(),
                                            OdbcTestEnv::pgPassword(), {});
        QCOMPARE(r.errorText, QString());
        QCOMPARE(r.inserted, qint64(3));
        // Unlike SQLite, times read back with milliseconds and timestamps with a 'T'. Booleans
        // read back as 1 and 0.
        QCOMPARE(pgRows("select id, name, f, d, t, dt, b, big from imp order by id"),
                 (QStringList{
                     "1|a;b|1.5|2012-03-05|07:05:00.000|2012-03-05T17:05:09.000|1|9000000000",
                     "2|<null>|1.25|2012-03-05|23:59:59.000|<null>|0|<null>",
                     QString::fromUtf8("3|Станция|<null>|<null>|<null>|<null>|<null>|-1"),
                 }));
    }

    // A byte-order mark overrides windows-1251.
    void byteOrderMark()
    {
        // A UTF-8 byte-order mark followed by LF-only line ends, so bare "\n" must also end a
        // line.
        const QString file = writeFile(QByteArray("\xEF\xBB\xBF") + "id;name\n"
                                       + QString::fromUtf8("7;Юг\n").toUtf8());
        const CsvImportResult r = import(file);
        QCOMPARE(r.errorText, QString());
        QCOMPARE(rows("select id, name from imp"), QStringList{QString::fromUtf8("7|Юг")});
    }

    // Only the first line: the table is emptied, nothing inserted, no failure.
    void headerOnlyEmptiesTable()
    {
        QVector<qint64> progress;
        // A header with no data lines produces no callback at all.
        const CsvImportResult r = import(writeLines({kHeader}), "imp", &progress);
        QCOMPARE(r.errorText, QString());
        QCOMPARE(r.inserted, qint64(0));
        QVERIFY(progress.isEmpty());
        QCOMPARE(rows("select count(*) from imp"), QStringList{"0"});
    }

    // A failing line ends the import: the rows of the lines before it stay, the old rows are
    // gone, the lines after it are not read.
    void failingLineKeepsEarlierRows_data()
    {
        // Each bad line follows four good lines and comes before one more good line.
        QTest::addColumn<QString>("badLine");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("int") << "12.0;e;;;;;;" << "not int type: \"12.0\"";
        QTest::newRow("double") << "5;e;1.5x;;;;;" << "not double type: \"1.5x\"";
        QTest::newRow("date") << "5;e;;2012-03-05;;;;" << "not QDate type: \"2012-03-05\"";
        // Nine fields against the eight header columns.
        QTest::newRow("too many fields") << "5;e;;;;;;;9" << "too many fields: \"5;e;;;;;;;9\"";
        QTest::newRow("too few fields") << "5;e" << "too few fields: \"5;e\"";
        // An empty line counts as zero fields.
        QTest::newRow("empty line") << "" << "too few fields: \"\"";
        // clang-format on
    }
    void failingLineKeepsEarlierRows()
    {
        QFETCH(QString, badLine);
        QFETCH(QString, error);
        QStringList lines{kHeader};
        for (int i = 1; i <= 4; ++i)
            lines << QStringLiteral("%1;r%1;;;;;;").arg(i);
        lines << badLine << "6;never;;;;;;";
        QVector<qint64> progress;
        const CsvImportResult r = import(writeLines(lines), "imp", &progress);
        QCOMPARE(r.errorText, error);
        // The four rows before the failure stay committed, and the old rows 100 and 101 are
        // already gone.
        QCOMPARE(r.inserted, qint64(4));
        QCOMPARE(progress, (QVector<qint64>{1, 2, 3, 4}));
        QCOMPARE(rows("select id, name from imp order by id"), (QStringList{"1|r1", "2|r2", "3|r3", "4|r4"}));
    }

    // The import processes events after every line, so a second start can land inside it: that
    // one is refused and does nothing, and the running import goes on to its end.
    void secondStartRefused()
    {
        QStringList lines{"id;name"};
        for (int i = 1; i <= 5; ++i)
            lines << QStringLiteral("%1;r%1").arg(i);
        const QString file = writeLines(lines);
        const QString other = writeLines({"id;name", "99;other"});
        QVector<CsvImportResult> inner;
        // The callback runs after each inserted line. At the second one it starts a nested import,
        // which must be turned away without touching the file or the table.
        const CsvImportResult r = importCsv(file, "imp", "pm_csv", QString(), QString(), [&](qint64 n) {
            if (n == 2)
                inner << importCsv(other, "imp", "pm_csv", QString(), QString(), nullptr);
        });
        QCOMPARE(r.errorText, QString());
        QCOMPARE(r.inserted, qint64(5));
        // The nested call is made exactly once, at n == 2.
        QCOMPARE(inner.size(), 1);
        QVERIFY(inner[0].refused);
        QVERIFY(!inner[0].fileOpened);
        QCOMPARE(inner[0].inserted, qint64(0));
        QCOMPARE(inner[0].errorText, QString("a CSV import is already running"));
        // Row 99 of the nested file never appears, and all five outer lines arrive.
        QCOMPARE(rows("select id, name from imp order by id"),
                 (QStringList{"1|r1", "2|r2", "3|r3", "4|r4", "5|r5"}));
        // Once it has ended, the next one runs.
        const CsvImportResult next = import(other);
        QVERIFY(!next.refused);
        QCOMPARE(next.errorText, QString());
        // This import empties imp first, so only row 99 remains.
        QCOMPARE(rows("select id, name from imp order by id"), QStringList{"99|other"});
    }

    // The insert itself fails (a duplicate key) in the fifth data line.
    void failingInsertKeepsEarlierRows()
    {
        QStringList lines{"id;name"};
        for (int i = 1; i <= 4; ++i)
            lines << QStringLiteral("%1;r%1").arg(i);
        // "2;dup" repeats the key of the second line, so the insert fails in the database, not in
        // the conversion.
        lines << "2;dup"
              << "6;never";
        QVector<qint64> progress;
        const CsvImportResult r = import(writeLines(lines), "imp", &progress);
        // The text starts with a "qact2:" line and ends with the failing statement. Only the two
        // ends are compared, since the driver's own message lies between them.
        QVERIFY2(r.errorText.startsWith("qact2:\n"), qPrintable(r.errorText));
        QVERIFY2(r.errorText.endsWith("\ninsert into \"imp\" (\"id\",\"name\") values (?,?)"),
                 qPrintable(r.errorText));
        QCOMPARE(r.inserted, qint64(4));
        // Four callbacks, one per successful insert before the failing one.
        QCOMPARE(progress.size(), 4);
        QCOMPARE(rows("select id, name from imp order by id"), (QStringList{"1|r1", "2|r2", "3|r3", "4|r4"}));
    }

    // Names that are not the data source's, or not safe as identifiers, are refused before
    // anything runs: the table keeps its rows.
    void refusedNames_data()
    {
        // The unknown-table rows show the table name is matched with case, so "IMP" is not imp.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("unknown table") << "nosuch" << "id;name" << "unknown table: \"nosuch\"";
        QTest::newRow("table case differs") << "IMP" << "id;name" << "unknown table: \"IMP\"";
        QTest::newRow("empty table") << "" << "id;name" << "unknown table: \"\"";
        QTest::newRow("unknown column") << "imp" << "id;nosuch" << "unknown column: \"nosuch\"";
        QTest::newRow("column of another table") << "imp" << "id;x" << "unknown column: \"x\"";
        // CSV quoting undoes the doubled quote, so the name that reaches the check is na"me.
        QTest::newRow("quote in column") << "imp" << "id;\"na\"\"me\""
                                         << "invalid name (quote or control character): \"na\"me\"";
        // An SQL fragment in the table name is refused for its quote before any statement runs.
        QTest::newRow("quote in table") << "imp\" where 1=1; --" << "id;name"
                                        << "invalid name (quote or control character): \"imp\" where 1=1; --\"";
        QTest::newRow("pre-quoted table") << "\"imp\"" << "id;name"
                                          << "invalid name (quote or control character): \"\"imp\"\"";
        // An empty header field is reported as an unknown column, not as an invalid name.
        QTest::newRow("empty column name") << "imp" << "id;;name" << "unknown column: \"\"";
        // clang-format on
    }
    void refusedNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, header);
        QFETCH(QString, error);
        // The data line "1;2;3" is never read, because the names are checked first.
        const CsvImportResult r = import(writeLines({header, "1;2;3"}), table);
        QCOMPARE(r.errorText, error);
        QCOMPARE(r.inserted, qint64(0));
        // Both tables unchanged: imp keeps its old rows and other stays empty.
        QCOMPARE(rows("select id from imp order by id"), (QStringList{"100", "101"}));
        QCOMPARE(rows("select count(*) from other"), QStringList{"0"});
    }

    // A file without column names is refused with a message; the table is untouched.
    void noColumnNames_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("empty file") << QByteArray();
        // An empty first line means no header, even when data follows.
        QTest::newRow("empty first line") << QByteArray("\n1;2\n");
        // clang-format on
    }
    void noColumnNames()
    {
        QFETCH(QByteArray, bytes);
        const CsvImportResult r = import(writeFile(bytes));
        QCOMPARE(r.errorText, QString("no column names in the CSV file"));
        QCOMPARE(rows("select count(*) from imp"), QStringList{"2"});
    }

    void fileCannotBeOpened()
    {
        // No file of this name is ever written, so opening it fails.
        const CsvImportResult r = import(files.filePath("missing.csv"));
        QVERIFY(!r.fileOpened);
        QCOMPARE(r.errorText, QString("coundn't open CSV file!"));
        // Nothing ran: the two old rows are still there.
        QCOMPARE(rows("select count(*) from imp"), QStringList{"2"});
    }

    void connectionFails_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("start");
        // clang-format off
        QTest::newRow("empty") << "" << "opendb2: ODBC data source is not specified";
        QTest::newRow("unknown") << "pm_no_such_source"
                                 << "opendb2: Couldn't connect to database \"pm_no_such_source\""
                                    " (connection \"sqlitecon\"). Error message: ";
        // clang-format on
    }
    void connectionFails()
    {
        QFETCH(QString, source);
        QFETCH(QString, start);
        // The file is valid, so any failure comes from the connection step alone.
        const CsvImportResult r = importCsv(writeLines({"id;name", "1;x"}), "imp", source, QString(),
                                            QString(), nullptr);
        QVERIFY2(r.errorText.startsWith(start), qPrintable(r.errorText));
        if (!source.isEmpty())
            QVERIFY(r.errorText.size() > start.size()); // the driver's text follows
        else
            QCOMPARE(r.errorText, start);
        QCOMPARE(rows("select count(*) from imp"), QStringList{"2"});
    }
};

// Runs with a QCoreApplication, no GUI. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_GUILESS_MAIN(TestCsvImport)
#include "tst_csvimport.moc"
