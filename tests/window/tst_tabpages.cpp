/*
 * Tests TabPages, which takes a record (name, label, visible flag) of each page a QTabWidget holds
 * when it is built. It then hides and shows pages by taking tabs out and putting them back in
 * record order, and keeps the current page as a record index. makeTabs builds the widget under
 * test. tabOrder and flags turn the tab widget and the records into short strings, so each case
 * compares one line of text. script runs a small operation language from its data rows, so one
 * data table covers ordering, case rules and current-page handling.
 */
#include <QtTest>
#include <QMainWindow>
#include <QTabWidget>

#include "tabpages.h"
#include "ui_mainu.h"

// Tab widget with pages named and labelled as given; the first label is "L" + name.
static QTabWidget *makeTabs(const QStringList &names)
{
    // The caller owns the returned widget; addTab reparents each page into it, so deleting the tab
    // widget frees the pages too.
    auto tabs = new QTabWidget;
    for (const QString &n : names) {
        auto page = new QWidget;
        page->setObjectName(n);
        tabs->addTab(page, "L" + n);
    }
    return tabs;
}

// Each tab becomes "name:label" in tab order, joined by spaces; P1..P3 with P2 hidden gives
// "P1:LP1 P3:LP3".
static QString tabOrder(QTabWidget *tabs)
{
    QStringList r;
    for (int i = 0; i < tabs->count(); ++i)
        r << tabs->widget(i)->objectName() + ":" + tabs->tabText(i);
    return r.join(' ');
}

// One character per record in record order, '1' for visible; hiding P2 of four pages gives "1011".
static QString flags(const TabPages &tp)
{
    QString r;
    for (const TabPage &p : tp.pages)
        r += p.visible ? '1' : '0';
    return r;
}

class TestTabPages : public QObject
{
    Q_OBJECT
private slots:
    void records()
    {
        QScopedPointer<QTabWidget> tabs(makeTabs({"P1", "P2", "P3"}));
        // Records are taken from the tabs present now, in their tab order.
        TabPages tp(tabs.data());
        QCOMPARE(tp.tabs, tabs.data());
        QCOMPARE(tp.pages.size(), 3);
        QCOMPARE(tp.pages.at(1).name, QString("P2"));
        QCOMPARE(tp.pages.at(1).text, QString("LP2"));
        QCOMPARE(flags(tp), QString("111"));
        // Labels and names are taken once.
        tabs->setTabText(0, "changed");
        QCOMPARE(tp.pages.at(0).text, QString("LP1"));

        // With no pages, lookups give -1 and hide or set calls must simply do nothing.
        QScopedPointer<QTabWidget> none(new QTabWidget);
        TabPages empty(none.data());
        QVERIFY(empty.pages.isEmpty());
        QCOMPARE(empty.currentPage(), -1);
        empty.hidePage("x");
        empty.setCurrentPage(0);
    }

    // A script of operations on pages P1..P4: "-X" hides X, "+X" shows X, "=N" or "=X" makes a
    // page current by record index or name, "@X" makes a tab current by name.
    void script_data()
    {
        // order is the expected tabOrder text, visible the expected flags, current the object name
        // of the expected current widget.
        QTest::addColumn<QStringList>("ops");
        QTest::addColumn<QString>("order");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("current");

        // clang-format off
        QTest::newRow("nothing") << QStringList{} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        QTest::newRow("hide two") << QStringList{"-P2", "-P3"} << "P1:LP1 P4:LP4" << "1001" << "P1";
        // A shown page goes back to its record position among the visible ones: P3 lands between
        // P1 and P4, not at the end.
        QTest::newRow("show the later one before its neighbour")
            << QStringList{"-P2", "-P3", "+P3"} << "P1:LP1 P3:LP3 P4:LP4" << "1011" << "P1";
        QTest::newRow("back to the original order")
            << QStringList{"-P2", "-P3", "+P3", "+P2"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        QTest::newRow("shown in reverse order")
            << QStringList{"-P1", "-P2", "-P3", "+P1", "+P3", "+P2"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P4";
        QTest::newRow("last page appended") << QStringList{"-P4", "+P4"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        QTest::newRow("all hidden, one shown is appended")
            << QStringList{"-P1", "-P2", "-P3", "-P4", "+P2"} << "P2:LP2" << "0100" << "P2";
        QTest::newRow("then the first goes before it")
            << QStringList{"-P1", "-P2", "-P3", "-P4", "+P2", "+P1"} << "P1:LP1 P2:LP2" << "1100" << "P2";
        // Hiding an already hidden page, showing a visible one, or naming no record leaves
        // everything as it was.
        QTest::newRow("hide twice") << QStringList{"-P2", "-P2"} << "P1:LP1 P3:LP3 P4:LP4" << "1011" << "P1";
        QTest::newRow("show a visible page") << QStringList{"+P2"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        QTest::newRow("unknown name") << QStringList{"-P9", "+P9"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        // clang-format on
        // The record is found ignoring case, the widget only by its exact name.
        // clang-format off
        QTest::newRow("name in other case") << QStringList{"-p2"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P1";
        QTest::newRow("show in other case") << QStringList{"-P2", "+p2"} << "P1:LP1 P3:LP3 P4:LP4" << "1011" << "P1";
        // "vXname" calls setPageVisible, X being 1 to show and 0 to hide; hiding P1 makes P2
        // current, so P2 stays current.
        QTest::newRow("setPageVisible")
            << QStringList{"v0P3", "v0P1", "v1P3"} << "P2:LP2 P3:LP3 P4:LP4" << "0111" << "P2";
        QTest::newRow("current by record index") << QStringList{"=2"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P3";
        QTest::newRow("current by record index after a hide")
            << QStringList{"-P1", "=2"} << "P2:LP2 P3:LP3 P4:LP4" << "0111" << "P3";
        QTest::newRow("current by name, case ignored") << QStringList{"=p4"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P4";
        // Index 1 and the name P2 both point at the hidden P2, so P3 stays current.
        QTest::newRow("hidden page cannot be made current")
            << QStringList{"=P3", "-P2", "=1", "=P2"} << "P1:LP1 P3:LP3 P4:LP4" << "1011" << "P3";
        // Indexes 7 and -1 match no record and are ignored.
        QTest::newRow("index out of range") << QStringList{"=P3", "=7", "=-1"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P3";
        QTest::newRow("current tab by name") << QStringList{"-P1", "@p3"} << "P2:LP2 P3:LP3 P4:LP4" << "0111" << "P3";
        // P2 has no tab while hidden, so setCurrentTab finds nothing and P4 stays current.
        QTest::newRow("current tab of a hidden page") << QStringList{"=P4", "-P2", "@P2"} << "P1:LP1 P3:LP3 P4:LP4" << "1011" << "P4";
        // clang-format on
        // The current page stays current while pages before it come and go.
        // clang-format off
        QTest::newRow("current survives hide and show")
            << QStringList{"=P3", "-P1", "-P2", "+P2", "+P1"} << "P1:LP1 P2:LP2 P3:LP3 P4:LP4" << "1111" << "P3";
        // clang-format on
    }
    void script()
    {
        QFETCH(QStringList, ops);
        QFETCH(QString, order);
        QFETCH(QString, visible);
        QFETCH(QString, current);
        QScopedPointer<QTabWidget> tabs(makeTabs({"P1", "P2", "P3", "P4"}));
        TabPages tp(tabs.data());
        for (const QString &op : ops) {
            const QString arg = op.mid(1);
            // The first character picks the operation, the rest is its argument.
            switch (op.at(0).toLatin1()) {
            case '-':
                tp.hidePage(arg);
                break;
            case '+':
                tp.showPage(arg);
                break;
            case 'v':
                tp.setPageVisible(op.mid(2), op.at(1) == '1');
                break;
            case '@':
                tp.setCurrentTab(arg);
                break;
            case '=': {
                bool num = false;
                // An argument that parses as an integer is taken as a record index; any other text
                // goes to the name overload.
                const int n = arg.toInt(&num);
                if (num)
                    tp.setCurrentPage(n);
                else
                    tp.setCurrentPage(arg);
                break;
            }
            }
        }
        QCOMPARE(tabOrder(tabs.data()), order);
        QCOMPARE(flags(tp), visible);
        QCOMPARE(tabs->currentWidget()->objectName(), current);
        // The expected record index comes from the name's offset divided by two: "P3" sits at
        // offset 4, so 2.
        QCOMPARE(tp.currentPage(), QString("P1P2P3P4").indexOf(current) / 2);
        // A hidden page stays a descendant of the tab widget.
        for (const char *n : {"P1", "P2", "P3", "P4"})
            QVERIFY(tp.pageWidget(n));
    }

    void lookups()
    {
        QScopedPointer<QTabWidget> tabs(makeTabs({"ab", "cd", "AB"}));
        TabPages tp(tabs.data());
        // Matching ignores case, and with "ab" and "AB" both present the expected answer is the
        // later record, 2.
        QCOMPARE(tp.indexOfPage("ab"), 2);
        QCOMPARE(tp.indexOfPage("Ab"), 2);
        QCOMPARE(tp.indexOfPage("CD"), 1);
        QCOMPARE(tp.indexOfPage("x"), -1);
        QCOMPARE(tp.tabIndexOf("aB"), 2);
        QCOMPARE(tp.tabIndexOf("zz"), -1);
        // pageWidget matches object names exactly, so "ab" and "AB" find different widgets and
        // "Cd" finds none.
        QCOMPARE(tp.pageWidget("ab"), tabs->widget(0));
        QCOMPARE(tp.pageWidget("AB"), tabs->widget(2));
        QVERIFY(!tp.pageWidget("Cd"));
        // Deeper widgets are found too, by exact name.
        auto inner = new QWidget(tabs->widget(1));
        inner->setObjectName("inner");
        QCOMPARE(tp.pageWidget("inner"), inner);
        QVERIFY(!tp.pageWidget("INNER"));
    }

    // A tab added after the manager was made has no record.
    void tabAddedLater()
    {
        QScopedPointer<QTabWidget> tabs(makeTabs({"P1", "P2"}));
        TabPages tp(tabs.data());
        auto extra = new QWidget;
        extra->setObjectName("late");
        tabs->addTab(extra, "late");
        // A tab with no record cannot be hidden: the count stays 3.
        tp.hidePage("late");
        QCOMPARE(tabs->count(), 3);
        // setCurrentTab works on any tab, ignoring case, but currentPage reports -1 because that
        // tab has no record.
        tp.setCurrentTab("LATE");
        QCOMPARE(tabs->currentWidget(), extra);
        QCOMPARE(tp.currentPage(), -1);
        tp.setCurrentPage("late");
        QCOMPARE(tabs->currentWidget(), extra);
        QCOMPARE(tp.pages.size(), 2);
    }

    // The main window's use: the graph and the two test pages hidden, the current page kept
    // by record index and restored from it.
    void mainWindowPages()
    {
        QMainWindow w;
        Ui_Mainu ui;
        ui.setupUi(&w);
        TabPages tp(ui.tabWidget);
        // The form's tab widget has six pages, and record 1 is current after setupUi.
        QCOMPARE(tp.pages.size(), 6);
        QCOMPARE(tp.currentPage(), 1);
        for (const char *n : {"tab", "tab_3", "tab_6"})
            tp.hidePage(n);
        QCOMPARE(ui.tabWidget->count(), 3);
        QCOMPARE(ui.tabWidget->tabText(0), QString::fromUtf8("Дерево"));
        QCOMPARE(tp.currentPage(), 1);
        // Record 3 is tab_4, which sits at tab index 2 once three pages are hidden.
        tp.setCurrentPage(3);
        QCOMPARE(ui.tabWidget->currentWidget(), ui.tab_4);
        QCOMPARE(ui.tabWidget->currentIndex(), 2);
        const int saved = tp.currentPage();
        QCOMPARE(saved, 3);
        tp.setCurrentPage(0); // hidden: nothing changes
        QCOMPARE(tp.currentPage(), 3);
        // tab_6 goes back at index 4 and tab at index 0, and record 3 stays current throughout.
        tp.showPage("tab_6");
        tp.showPage("tab");
        QCOMPARE(ui.tabWidget->indexOf(ui.tab_6), 4);
        QCOMPARE(ui.tabWidget->tabText(0), QString::fromUtf8("График"));
        QCOMPARE(tp.currentPage(), saved);
    }
};

QTEST_MAIN(TestTabPages)
#include "tst_tabpages.moc"
