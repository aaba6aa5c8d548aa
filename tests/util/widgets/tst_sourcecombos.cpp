// Combo boxes filled with the data-source lists of a private ODBC configuration or with the
// Oracle aliases of tnsnames.ora.
#include <QComboBox>
#include <QtTest>

#include "datasources.h"
#include "sourcecombos.h"
#include "sourcesfixture.h"

namespace {
// The heading lines, whose texts tst_datasources checks.
const QString &UH = odbcUserHeading;
const QString &SH = odbcSystemHeading;
} // namespace

// The fixture writes the ODBC source lists and the tnsnames file that the helpers read; setUp and
// tearDown frame all slots.
class tst_sourcecombos : public QObject
{
    Q_OBJECT
    SourcesFixture lists;

private slots:
    void initTestCase() { lists.setUp(); }
    void cleanupTestCase() { lists.tearDown(); }

    // Each box keeps its chosen source when it is still listed (found ignoring case) and has no
    // current item when it is gone.
    void combosKeepSelection()
    {
        // Three user sources and one system source; each list shows sorted under its heading.
        lists.setSources({"Main", "Gone", "Arch"}, {"Sys"});
        QComboBox kept, gone, otherCase, empty;
        const QList<QComboBox *> boxes{&kept, &gone, &otherCase, &empty};
        fillSourceCombos(false, boxes, 0);
        const QStringList before{UH, "Arch", "Gone", "Main", SH, "Sys"};
        for (QComboBox *box : boxes) {
            QCOMPARE(box->count(), before.size());
            for (int i = 0; i < before.size(); ++i)
                QCOMPARE(box->itemText(i), before.at(i));
        }
        // Indices count the headings: 0 is the user heading, so Main is at 3.
        kept.setCurrentIndex(3); // Main
        gone.setCurrentIndex(2); // Gone
        otherCase.clear();
        // A box holding only SYS; after the refill its choice is found as Sys at 4, ignoring case.
        otherCase.addItem(QStringLiteral("SYS"));
        empty.setCurrentIndex(-1);

        lists.setSources({"Main", "Arch"}, {"Sys"});
        // Gone is no longer listed; this fill passes true where the first passed false.
        fillSourceCombos(true, boxes, 0);
        const QStringList after{UH, "Arch", "Main", SH, "Sys"};
        for (QComboBox *box : boxes) {
            QCOMPARE(box->count(), after.size());
            for (int i = 0; i < after.size(); ++i)
                QCOMPARE(box->itemText(i), after.at(i));
        }
        QCOMPARE(kept.currentText(), QStringLiteral("Main"));
        // A choice no longer listed leaves no current item, and a box with none stays without one.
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
        lists.setSources({"u"}, {"s"});
        // Aliases come out sorted, ALPHA before BETA, whatever their order in the file.
        lists.writeTnsNames("BETA = (x)\nALPHA = (y)\n");
        lists.useOracleHome();
        QComboBox a, b;
        a.addItem(QStringLiteral("old"));
        b.addItems({QStringLiteral("older"), QStringLiteral("oldest")});
        // Old items are replaced in every box; kinds other than 0 and 1 leave the boxes empty.
        fillSourceCombos(false, {&a, &b}, kind);
        for (QComboBox *box : {&a, &b}) {
            QStringList items;
            for (int i = 0; i < box->count(); ++i)
                items << box->itemText(i);
            QCOMPARE(items, expected);
        }
    }
};

QTEST_MAIN(tst_sourcecombos)
#include "tst_sourcecombos.moc"
