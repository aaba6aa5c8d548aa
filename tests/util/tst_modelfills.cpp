// Item models filled from query rows over a real ODBC connection (SQLite3 ODBC driver).
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QtTest>

#include "messagerecorder.h"
#include "modelfills.h"
#include "odbcenv.h"

namespace {
// Collects the display text of each top-level row in column 0, in row order, to compare with the
// expected lists.
QStringList texts(const QStandardItemModel &model)
{
    QStringList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.item(row)->text();
    return list;
}

// Collects each row's Qt::UserRole value, where the fills keep an item's key.
QVariantList keys(const QStandardItemModel &model)
{
    QVariantList list;
    for (int row = 0; row < model.rowCount(); ++row)
        list << model.item(row)->data(Qt::UserRole);
    return list;
}

// Turns every key into a plain int, so the expected int lists compare against ints whatever
// numeric variant type the driver hands back for a column.
QVariantList ints(const QVariantList &values)
{
    QVariantList list;
    for (const QVariant &v : values)
        list << v.toInt();
    return list;
}
} // namespace

class tst_modelfills : public QObject
{
    Q_OBJECT

    OdbcTestEnv *env = nullptr;
    // Gathers the messages shown through the SQL error hook; init empties it before each test, so
    // a test sees only its own messages.
    MessageRecorder failed{sqlErrorHook};
    QSqlDatabase db;
    QSqlDatabase pg; // opened by the first PostgreSQL test

    // Counts the rows of a table on the SQLite connection, giving -1 when the statement fails or
    // yields no row. The hostile-name tests use it to show that no appended delete ran.
    int tableRows(const QString &table)
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("select count(*) from ") + table) || !q.next())
            return -1;
        return q.value(0).toInt();
    }

    // The fills' own SQLite database, or a PostgreSQL one with the same codes tables (made at the
    // first use): a server that folds unquoted names to lower case. Null when the server is missing.
    QSqlDatabase *connection(bool postgres)
    {
        if (!postgres)
            return &db;
        if (!OdbcTestEnv::hasPostgres())
            return nullptr;
        // The PostgreSQL database and its DSN are made once; later calls reuse the open pg. If
        // making the database or the DSN fails, nullptr comes back and the test is skipped as if
        // no server were there.
        if (!pg.isOpen()) {
            QString error;
            const QString name = env->createPostgresDatabase(QStringLiteral("fills"), &error);
            if (name.isEmpty() || !env->addPostgresDsn(QStringLiteral("fillspg"), name))
                return nullptr;
            pg = OdbcTestEnv::openOdbc(QStringLiteral("fillspg"), QStringLiteral("fillspg"),
                                       OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword(), &error);
            QSqlQuery setup(pg);
            // The rows go in out of key order, as in the SQLite file, so the same expected lists
            // hold on both servers. A failing statement is only warned about; a missing table then
            // shows up as a failed fill in the test.
            for (const char *sql : {"create table codes(shifr integer, nm text)",
                                    "insert into codes values(3, 'gamma'), (1, 'alpha'), (2, 'beta')",
                                    "create table \"code list\"(shifr integer, nm text)",
                                    "insert into \"code list\" values(20, 'two'), (10, 'one')"}) {
                if (!setup.exec(QString::fromLatin1(sql)))
                    qWarning("%s: %s", sql, qPrintable(setup.lastError().text()));
            }
        }
        return &pg;
    }

private slots:
    // Builds the SQLite file with its three tables, adds the DSN "fills" over it and opens it
    // through ODBC under the connection name "fills", which cleanupTestCase closes.
    void initTestCase()
    {
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        // items holds ids 7, 8, 9 with titles c, a, b, so ordering by id gives c, a, b and
        // ordering by title gives a, b, c; the tests below rely on both orders.
        const QString file = env->createSqliteFile(
            QStringLiteral("fills.db"),
            QStringLiteral("create table codes(shifr integer, nm text);"
                           "insert into codes values(3, 'gamma');"
                           "insert into codes values(1, 'alpha');"
                           "insert into codes values(2, 'beta');"
                           "create table \"code list\"(shifr integer, nm text);"
                           "insert into \"code list\" values(20, 'two');"
                           "insert into \"code list\" values(10, 'one');"
                           "create table items(id integer, title text, note text);"
                           "insert into items values(7, 'c', 'third');"
                           "insert into items values(8, 'a', 'first');"
                           "insert into items values(9, 'b', 'second');"));
        QVERIFY(!file.isEmpty());
        QVERIFY(env->addSqliteDsn(QStringLiteral("fills"), file));
        QString error;
        db = OdbcTestEnv::openOdbc(QStringLiteral("fills"), QStringLiteral("fills"), QString(), QString(),
                                   &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
    }

    void cleanupTestCase()
    {
        // The handles are emptied before the connections are closed by name, so no copy held here
        // keeps them in use.
        db = QSqlDatabase();
        pg = QSqlDatabase();
        OdbcTestEnv::closeConnection(QStringLiteral("fills"));
        OdbcTestEnv::closeConnection(QStringLiteral("fillspg"));
        delete env;
    }

    void init() { failed.clear(); }

    // Each row gives the server, the table name exactly as the caller would pass it, and the texts
    // (from nm) and keys (from shifr) expected.
    void codeNames_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("expectedTexts");
        QTest::addColumn<QVariantList>("expectedKeys");
        // clang-format off
        QTest::newRow("plain name") << false << "codes" << QStringList{"alpha", "beta", "gamma"}
                                    << QVariantList{1, 2, 3};
        // The blank forces the name to be quoted; the expected rows show it was taken whole, as
        // one table.
        QTest::newRow("name with a blank is quoted")
            << false << "code list" << QStringList{"one", "two"} << QVariantList{10, 20};
        // clang-format on
        // An unquoted name is folded to lower case there, as in a hand-written statement.
        // clang-format off
        QTest::newRow("PostgreSQL, plain name in upper case")
            << true << "CODES" << QStringList{"alpha", "beta", "gamma"} << QVariantList{1, 2, 3};
        // A schema-qualified name reaches the same table, so the dot is not quoted into a single
        // identifier.
        QTest::newRow("PostgreSQL, schema and name")
            << true << "public.codes" << QStringList{"alpha", "beta", "gamma"} << QVariantList{1, 2, 3};
        QTest::newRow("PostgreSQL, name with a blank is quoted")
            << true << "code list" << QStringList{"one", "two"} << QVariantList{10, 20};
        // clang-format on
    }

    void codeNames()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, table);
        QFETCH(QStringList, expectedTexts);
        QFETCH(QVariantList, expectedKeys);
        // Without a PostgreSQL server the PostgreSQL rows are skipped, not failed.
        QSqlDatabase *c = connection(postgres);
        if (!c)
            QSKIP("PM_PG_PORT is not set");
        QVERIFY(c->isOpen());
        QSqlQuery query(*c);
        QStandardItemModel model;
        // A row put in beforehand must be gone afterwards: the fill replaces the model's contents
        // rather than appending to them.
        model.appendRow(new QStandardItem(QStringLiteral("stale")));
        QVERIFY(fillCodeNameModel(query, &model, table));
        // One column only: the key rides in each item's user role, not in a second column.
        QCOMPARE(model.columnCount(), 1);
        QCOMPARE(texts(model), expectedTexts);
        QCOMPARE(ints(keys(model)), expectedKeys);
        // The fill finishes its query, leaving no active result on the connection.
        QVERIFY(!query.isActive());
        QVERIFY(failed.isEmpty());
    }

    // A table name is an identifier, never SQL text: a name carrying a statement only fails.
    void hostileTableName_data()
    {
        QTest::addColumn<QString>("table");
        // clang-format off
        QTest::newRow("second statement") << "codes; delete from codes";
        // A name with an embedded double quote still fails as one identifier and leaves the table
        // intact.
        QTest::newRow("quote breaking out") << "codes\" ; delete from codes; --";
        // A plain name of no table takes the same failing path, with the same single message.
        QTest::newRow("missing table") << "nosuchtable";
        // clang-format on
    }

    void hostileTableName()
    {
        QFETCH(QString, table);
        QSqlQuery query(db);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("stale")));
        // Even a failed fill empties the model, and it reports exactly once through the hook.
        QVERIFY(!fillCodeNameModel(query, &model, table));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(failed.size(), 1);
        // Only the prefix of the shown statement is pinned, so the form the table name takes after
        // it is left open.
        QVERIFY(failed.first().text.startsWith(QStringLiteral("QAct: Запрос\n\nselect shifr,nm from ")));
        // Three rows still in codes proves no appended delete ran.
        QCOMPARE(tableRows(QStringLiteral("codes")), 3);
    }

    void fromQueryText()
    {
        QSqlQuery query(db);
        QStandardItemModel model;
        // Rows come in statement order: ids 7, 8, 9 give texts c, a, b, the first column becoming
        // the key and the second the text.
        QVERIFY(fillModelFromQuery(query, &model, QStringLiteral("select id, title from items order by id")));
        QCOMPARE(texts(model), (QStringList{"c", "a", "b"}));
        QCOMPARE(ints(keys(model)), (QVariantList{7, 8, 9}));
        QVERIFY(!query.isActive());
    }

    // An empty statement reads the query's active result from its first row and leaves it where it stood.
    void fromActiveResult()
    {
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("select id, title from items order by title")));
        // Ordered by title the rows are a, b, c, so position 2 is the row titled c; the check
        // confirms where the query stands before the fill.
        QVERIFY(query.seek(2));
        QCOMPARE(query.value(1).toString(), QStringLiteral("c"));
        QStandardItemModel model;
        // An empty statement makes the fill read the query's existing result instead of running a
        // new one.
        QVERIFY(fillModelFromQuery(query, &model, QString()));
        QCOMPARE(texts(model), (QStringList{"a", "b", "c"}));
        QCOMPARE(ints(keys(model)), (QVariantList{8, 9, 7}));
        QVERIFY(query.isActive());
        // The fill puts the query back on row 2, so a caller can go on stepping from where it was.
        QCOMPARE(query.at(), 2);
        QCOMPARE(query.value(1).toString(), QStringLiteral("c"));
    }

    void fromInactiveQuery()
    {
        QSqlQuery query(db);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("stale")));
        // An empty statement on a query with no result fails without running anything, so nothing
        // is reported, yet the stale row is still removed.
        QVERIFY(!fillModelFromQuery(query, &model, QString()));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(failed.isEmpty());
    }

    void firstColumn()
    {
        QSqlQuery query(db);
        QStandardItemModel model;
        // Here the key is the text itself, so the keys compare as strings, without ints().
        QVERIFY(fillModelFromFirstColumn(query, &model,
                                         QStringLiteral("select title, id from items order by title")));
        QCOMPARE(texts(model), (QStringList{"a", "b", "c"}));
        QCOMPARE(keys(model), (QVariantList{"a", "b", "c"}));
    }

    void modelAndList()
    {
        QSqlQuery query(db);
        QStandardItemModel model;
        QStringList second{QStringLiteral("stale")};
        QVERIFY(fillModelAndList(query, &model, second,
                                 QStringLiteral("select title, note from items order by title")));
        QCOMPARE(texts(model), (QStringList{"a", "b", "c"}));
        // With no key column the keys are row numbers, 0, 1, 2; the second column goes into the
        // list, replacing its stale entry.
        QCOMPARE(keys(model), (QVariantList{0, 1, 2}));
        QCOMPARE(second, (QStringList{"first", "second", "third"}));
    }

    void failedStatementShownAndEmpty()
    {
        QSqlQuery query(db);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("stale")));
        QStringList second{QStringLiteral("stale")};
        // A failing statement clears both the model and the list, and the one message quotes the
        // statement.
        QVERIFY(!fillModelAndList(query, &model, second, QStringLiteral("select nothing from nowhere")));
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(second.isEmpty());
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().text.contains(QStringLiteral("select nothing from nowhere")));
    }

    // Text and data columns are given by name; an empty data column makes the keys the row
    // numbers.
    void fromTable_data()
    {
        QTest::addColumn<bool>("postgres");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("textColumn");
        QTest::addColumn<QString>("dataColumn");
        QTest::addColumn<QStringList>("expectedTexts");
        QTest::addColumn<QVariantList>("expectedKeys");
        // clang-format off
        QTest::newRow("data column") << false << "items" << "title" << "id" << QStringList{"a", "b", "c"}
                                     << QVariantList{8, 9, 7};
        // A data column named ID still finds id on SQLite.
        QTest::newRow("data column named in other case")
            << false << "items" << "title" << "ID" << QStringList{"a", "b", "c"} << QVariantList{8, 9, 7};
        // With no data column the keys are 0, 1, 2 in title order of the note texts.
        QTest::newRow("no data column: row numbers") << false << "items" << "note" << ""
                                                     << QStringList{"first", "second", "third"}
                                                     << QVariantList{0, 1, 2};
        QTest::newRow("quoted table name") << false << "code list" << "nm" << "shifr"
                                           << QStringList{"one", "two"} << QVariantList{10, 20};
        // On PostgreSQL the unquoted NM is folded to nm by the server.
        QTest::newRow("PostgreSQL, NM on codes") << true << "codes" << "NM" << ""
                                                 << QStringList{"alpha", "beta", "gamma"}
                                                 << QVariantList{0, 1, 2};
        // Mixed-case table and column names work too, so plain names reach the server unquoted and
        // are folded there.
        QTest::newRow("PostgreSQL, names in other case") << true << "Codes" << "Nm" << "SHIFR"
                                                         << QStringList{"alpha", "beta", "gamma"}
                                                         << QVariantList{1, 2, 3};
        // A name with a blank is quoted on PostgreSQL as well.
        QTest::newRow("PostgreSQL, quoted table name") << true << "code list" << "nm" << "shifr"
                                                       << QStringList{"one", "two"} << QVariantList{10, 20};
        // clang-format on
    }

    void fromTable()
    {
        QFETCH(bool, postgres);
        QFETCH(QString, table);
        QFETCH(QString, textColumn);
        QFETCH(QString, dataColumn);
        QFETCH(QStringList, expectedTexts);
        QFETCH(QVariantList, expectedKeys);
        QSqlDatabase *c = connection(postgres);
        if (!c)
            QSKIP("PM_PG_PORT is not set");
        QVERIFY(c->isOpen());
        QSqlQuery query(*c);
        QStandardItemModel model;
        // A successful fill finishes its query and shows no message.
        QVERIFY(fillModelFromTable(query, &model, table, textColumn, dataColumn));
        QCOMPARE(texts(model), expectedTexts);
        QCOMPARE(ints(keys(model)), expectedKeys);
        QVERIFY(!query.isActive());
        QVERIFY(failed.isEmpty());
    }

    // statementRuns tells whether the fill got as far as running its statement, seen afterwards
    // through query.isActive(); messages is how many the hook should receive.
    void fromTableRefused_data()
    {
        QTest::addColumn<QString>("textColumn");
        QTest::addColumn<QString>("dataColumn");
        QTest::addColumn<bool>("statementRuns");
        QTest::addColumn<int>("messages");
        // clang-format off
        QTest::newRow("empty text column") << "" << "id" << false << 0;
        // The statement runs, then the data column is not found in its result.
        QTest::newRow("missing data column") << "title" << "nosuch" << true << 0;
        // clang-format on
        // SQLite takes a quoted name it does not know for a text literal: the statement runs, the
        // column is not found.
        // clang-format off
        QTest::newRow("text column carrying SQL") << "title; delete from items" << "" << true << 0;
        // clang-format on
    }

    // Refused fills leave the model empty; a missing column is not reported and leaves the query active.
    void fromTableRefused()
    {
        QFETCH(QString, textColumn);
        QFETCH(QString, dataColumn);
        QFETCH(bool, statementRuns);
        QFETCH(int, messages);
        QSqlQuery query(db);
        QStandardItemModel model;
        model.appendRow(new QStandardItem(QStringLiteral("stale")));
        // Every refused fill still clears the stale row.
        QVERIFY(!fillModelFromTable(query, &model, QStringLiteral("items"), textColumn, dataColumn));
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(query.isActive(), statementRuns);
        QCOMPARE(failed.size(), messages);
        // items still has its three rows, so nothing carried in a column name was run as a
        // statement.
        QCOMPARE(tableRows(QStringLiteral("items")), 3);
    }
};

QTEST_GUILESS_MAIN(tst_modelfills)
#include "tst_modelfills.moc"
