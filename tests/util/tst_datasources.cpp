// Data-source lists from a private ODBC configuration, Oracle aliases from tnsnames.ora, and
// combo boxes filled with either.
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "datasources.h"
#include "sourcecombos.h"
#include "odbcenv.h"

namespace {
const QString UH = QStringLiteral("--------------- ПОЛЬЗОВАТЕЛЬСКИЕ ---------------");
const QString SH = QStringLiteral("--------------- СИСТЕМНЫЕ ---------------");

// The whole literal, zero bytes included.
template <int N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}
} // namespace

class tst_datasources : public QObject
{
    Q_OBJECT

    OdbcTestEnv *env = nullptr;
    QString dbFile;
    QTemporaryDir oracleHome;

    // Replaces every data source of both scopes with the given ones.
    void setSources(const QStringList &user, const QStringList &system)
    {
        QVERIFY2(env->setSqliteSources(user, system, dbFile), qPrintable(env->errorString()));
    }

    void writeTnsNames(const QByteArray &content)
    {
        QDir(oracleHome.path()).mkpath(QStringLiteral("network/admin"));
        QFile file(oracleHome.filePath(QStringLiteral("network/admin/tnsnames.ora")));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

private slots:
    void initTestCase()
    {
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        dbFile = env->createSqliteFile(QStringLiteral("lists.db"),
                                       QStringLiteral("create table t(a integer);"));
        QVERIFY(!dbFile.isEmpty());
        QVERIFY(oracleHome.isValid());
    }

    void cleanupTestCase()
    {
        delete env;
        qunsetenv("ORACLE_HOME");
    }

    void odbcSources_data()
    {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("expected");

        // clang-format off
        QTest::newRow("both scopes, each sorted under its heading")
            << QStringList{"zrd", "Archive", "main"} << QStringList{"sys2", "sys1"}
            << QStringList{UH, "Archive", "main", "zrd", SH, "sys1", "sys2"};
        QTest::newRow("system only: no user heading")
            << QStringList{} << QStringList{"b", "a"} << QStringList{SH, "a", "b"};
        QTest::newRow("user only: no system heading")
            << QStringList{"u1"} << QStringList{} << QStringList{UH, "u1"};
        QTest::newRow("none: empty list") << QStringList{} << QStringList{} << QStringList{};
        QTest::newRow("case-sensitive order, upper case first")
            << QStringList{"d", "D", "c", "C"} << QStringList{} << QStringList{UH, "C", "D", "c", "d"};
        QTest::newRow("Cyrillic names after Latin ones")
            << QStringList{"Архив", "zrd", "База"} << QStringList{"Сервер"}
            << QStringList{UH, "zrd", "Архив", "База", SH, "Сервер"};
        // clang-format on
    }

    void odbcSources()
    {
        QFETCH(QStringList, user);
        QFETCH(QStringList, system);
        QFETCH(QStringList, expected);
        setSources(user, system);
        QStringList list{QStringLiteral("left over")};
        odbcSourceList(list);
        QCOMPARE(list, expected);
    }

    void headingTexts()
    {
        QCOMPARE(odbcUserHeading, UH);
        QCOMPARE(odbcSystemHeading, SH);
        QCOMPARE(odbcUserHeading.count(QLatin1Char('-')), 30);
    }

    void oracleAliases_data()
    {
        QTest::addColumn<bool>("homeSet");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");

        // clang-format off
        QTest::newRow("names before '=', descriptions and comments skipped")
            << true << true
            << QByteArray("ORCL =\n  (DESCRIPTION =\n    (ADDRESS = (PROTOCOL = TCP)(HOST = db)(PORT = 1521))\n  )\n"
                          "# comment = not an alias\nTEST=(DESCRIPTION=(CONNECT_DATA=(SID=t)))\n")
            << QStringList{"ORCL", "TEST"};
        QTest::newRow("sorted, duplicates kept")
            << true << true << QByteArray("b = x\na = x\nb = y\n") << QStringList{"a", "b", "b"};
        QTest::newRow("a line beginning with '=' gives an empty alias")
            << true << true << QByteArray("=x\nX = 1\n") << QStringList{"", "X"};
        QTest::newRow("lines without '=' and closing parentheses skipped")
            << true << true << QByteArray(")\nname only\n   spaced alias   = 1\n")
            << QStringList{"spaced alias"};
        QTest::newRow("CRLF lines, text after a zero byte cut off")
            << true << true << bytes("A = 1\r\nB\0junk = 2\r\n\r\nC=3") << QStringList{"A", "C"};
        QTest::newRow("UTF-8 alias") << true << true << QByteArray("Архив = (x)\n") << QStringList{"Архив"};
        QTest::newRow("home without tnsnames.ora") << true << false << QByteArray() << QStringList{};
        QTest::newRow("no home") << false << true << QByteArray("A = 1\n") << QStringList{};
        // clang-format on
    }

    void oracleAliases()
    {
        QFETCH(bool, homeSet);
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        const QString file = oracleHome.filePath(QStringLiteral("network/admin/tnsnames.ora"));
        QFile::remove(file);
        if (fileExists)
            writeTnsNames(content);
        if (homeSet)
            qputenv("ORACLE_HOME", QFile::encodeName(oracleHome.path()));
        else
            qunsetenv("ORACLE_HOME");
        QStringList list{QStringLiteral("left over")};
        oracleAliasList(list);
        QCOMPARE(list, expected);
    }

    // Each box keeps its chosen source when it is still listed (found ignoring case) and has no
    // current item when it is gone.
    void combosKeepSelection()
    {
        setSources({"Main", "Gone", "Arch"}, {"Sys"});
        QComboBox kept, gone, otherCase, empty;
        const QList<QComboBox *> boxes{&kept, &gone, &otherCase, &empty};
        fillSourceCombos(false, boxes, 0);
        const QStringList before{UH, "Arch", "Gone", "Main", SH, "Sys"};
        for (QComboBox *box : boxes) {
            QCOMPARE(box->count(), before.size());
            for (int i = 0; i < before.size(); ++i)
                QCOMPARE(box->itemText(i), before.at(i));
        }
        kept.setCurrentIndex(3); // Main
        gone.setCurrentIndex(2); // Gone
        otherCase.clear();
        otherCase.addItem(QStringLiteral("SYS"));
        empty.setCurrentIndex(-1);

        setSources({"Main", "Arch"}, {"Sys"});
        fillSourceCombos(true, boxes, 0);
        const QStringList after{UH, "Arch", "Main", SH, "Sys"};
        for (QComboBox *box : boxes) {
            QCOMPARE(box->count(), after.size());
            for (int i = 0; i < after.size(); ++i)
                QCOMPARE(box->itemText(i), after.at(i));
        }
        QCOMPARE(kept.currentText(), QStringLiteral("Main"));
        QCOMPARE(gone.currentIndex(), -1);
        QCOMPARE(otherCase.currentIndex(), 4);
        QCOMPARE(empty.currentIndex(), -1);
    }

    void combosByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("expected");
        // clang-format off
        QTest::newRow("ODBC sources") << 0 << QStringList{UH, "u", SH, "s"};
        QTest::newRow("Oracle aliases") << 1 << QStringList{"ALPHA", "BETA"};
        QTest::newRow("other kind empties") << 2 << QStringList{};
        QTest::newRow("negative kind empties") << -1 << QStringList{};
        // clang-format on
    }

    void combosByKind()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, expected);
        setSources({"u"}, {"s"});
        writeTnsNames("BETA = (x)\nALPHA = (y)\n");
        qputenv("ORACLE_HOME", QFile::encodeName(oracleHome.path()));
        QComboBox a, b;
        a.addItem(QStringLiteral("old"));
        b.addItems({QStringLiteral("older"), QStringLiteral("oldest")});
        fillSourceCombos(false, {&a, &b}, kind);
        for (QComboBox *box : {&a, &b}) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, expected);
        }
    }
};

QTEST_MAIN(tst_datasources)
#include "tst_datasources.moc"
