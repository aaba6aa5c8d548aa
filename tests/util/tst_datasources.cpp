// Data-source lists from a private ODBC configuration and Oracle aliases from tnsnames.ora.
#include <QFile>
#include <QtTest>

#include "datasources.h"
#include "sourcesfixture.h"

namespace {
// The expected lists use UH and SH as the headings odbcSourceList puts before the user names and
// the system names; headingTexts checks that they equal the library's odbcUserHeading and
// odbcSystemHeading.
const QString UH = QStringLiteral("--------------- ПОЛЬЗОВАТЕЛЬСКИЕ ---------------");
const QString SH = QStringLiteral("--------------- СИСТЕМНЫЕ ---------------");

// The whole literal, zero bytes included.
template <int N>
QByteArray bytes(const char (&text)[N])
{
    // N counts the zero the compiler appends to the literal, so N - 1 keeps every byte before it,
    // while a QByteArray built from a plain char pointer would stop at the first embedded zero.
    // For bytes("B\0x") N is 4 and three bytes are kept.
    return QByteArray(text, N - 1);
}
} // namespace

class tst_datasources : public QObject
{
    Q_OBJECT

    SourcesFixture lists;

private slots:
    // setUp runs once before the first test and tearDown once after the last, so the fixture's
    // files persist from row to row; each test resets what it relies on (setSources, or removing
    // tnsnames.ora) at its start.
    void initTestCase() { lists.setUp(); }
    void cleanupTestCase() { lists.tearDown(); }

    void odbcSources_data()
    {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QStringList>("expected");

        // clang-format off
        QTest::newRow("both scopes, each sorted under its heading")
            << QStringList{"zrd", "Archive", "main"} << QStringList{"sys2", "sys1"}
            << QStringList{UH, "Archive", "main", "zrd", SH, "sys1", "sys2"};
        // A heading appears only when its scope has at least one name, and the user block always
        // comes before the system block.
        QTest::newRow("system only: no user heading")
            << QStringList{} << QStringList{"b", "a"} << QStringList{SH, "a", "b"};
        QTest::newRow("user only: no system heading")
            << QStringList{"u1"} << QStringList{} << QStringList{UH, "u1"};
        QTest::newRow("none: empty list") << QStringList{} << QStringList{} << QStringList{};
        // The order is by character code: 'C' (0x43) and 'D' sort before 'c' (0x63) and 'd'; in
        // the next row Cyrillic letters, whose codes lie above the Latin ones, sort after "zrd".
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
        lists.setSources(user, system);
        // The list starts with an entry, so the rows prove that odbcSourceList replaces the
        // contents rather than appending; the "none" row then expects it empty.
        QStringList list{QStringLiteral("left over")};
        odbcSourceList(list);
        QCOMPARE(list, expected);
    }

    void headingTexts()
    {
        QCOMPARE(odbcUserHeading, UH);
        QCOMPARE(odbcSystemHeading, SH);
        // Fifteen dashes on each side of the word, the same shape as UH.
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
        // Aliases are sorted after reading, and a name defined twice is listed twice.
        QTest::newRow("sorted, duplicates kept")
            << true << true << QByteArray("b = x\na = x\nb = y\n") << QStringList{"a", "b", "b"};
        // The text before '=' is taken even when it is empty, so "=x" yields an empty alias.
        QTest::newRow("a line beginning with '=' gives an empty alias")
            << true << true << QByteArray("=x\nX = 1\n") << QStringList{"", "X"};
        // ")" and "name only" have no '=' and are skipped; the blanks around "spaced alias" are
        // trimmed while the inner one stays.
        QTest::newRow("lines without '=' and closing parentheses skipped")
            << true << true << QByteArray(")\nname only\n   spaced alias   = 1\n")
            << QStringList{"spaced alias"};
        // After CRLF splitting, "B\0junk = 2" is cut at the zero byte to "B", which has no '=' and
        // is dropped; the empty line is dropped too, and the last line "C=3" counts without a line
        // end.
        QTest::newRow("CRLF lines, text after a zero byte cut off")
            << true << true << bytes("A = 1\r\nB\0junk = 2\r\n\r\nC=3") << QStringList{"A", "C"};
        QTest::newRow("UTF-8 alias") << true << true << QByteArray("Архив = (x)\n") << QStringList{"Архив"};
        QTest::newRow("home without tnsnames.ora") << true << false << QByteArray() << QStringList{};
        // The file is written but ORACLE_HOME is unset, and the row still expects no aliases.
        QTest::newRow("no home") << false << true << QByteArray("A = 1\n") << QStringList{};
        // clang-format on
    }

    void oracleAliases()
    {
        QFETCH(bool, homeSet);
        QFETCH(bool, fileExists);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        // Removing the file first keeps the "home without tnsnames.ora" row from seeing a file
        // written by an earlier row.
        QFile::remove(lists.tnsNamesPath());
        if (fileExists)
            lists.writeTnsNames(content);
        if (homeSet)
            lists.useOracleHome();
        else
            qunsetenv("ORACLE_HOME");
        // The list starts non-empty, so the rows expecting an empty list prove that
        // oracleAliasList clears it.
        QStringList list{QStringLiteral("left over")};
        oracleAliasList(list);
        QCOMPARE(list, expected);
    }
};

QTEST_GUILESS_MAIN(tst_datasources)
#include "tst_datasources.moc"
