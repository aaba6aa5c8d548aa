/*
 * Drives the widget helpers on real Qt widgets and checks them by exact indices, positions, sizes
 * and pixels. Combo helpers are checked on sorted insertion and on look-up from the end or exact
 * match; table helpers on item creation, resetting, column fitting and an arrow painted into a
 * QImage. Placement helpers are checked with coordinates worked by hand. The file chooser tests
 * answer the modal QFileDialog from a zero-delay timer, which first runs once the dialog's own
 * event loop has started.
 */
#include <QtTest>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QTemporaryDir>

#include "widgethelpers.h"

class TestWidgetHelpers : public QObject
{
    Q_OBJECT
private slots:
    void paletteColour()
    {
        QLabel l;
        // Taken before the call: only the Active and Inactive groups may change.
        const QColor disabled = l.palette().color(QPalette::Disabled, QPalette::Window);
        setPaletteColor(&l, QColor(1, 2, 3), QPalette::Window);
        QCOMPARE(l.palette().color(QPalette::Active, QPalette::Window), QColor(1, 2, 3));
        QCOMPARE(l.palette().color(QPalette::Inactive, QPalette::Window), QColor(1, 2, 3));
        QCOMPARE(l.palette().color(QPalette::Disabled, QPalette::Window), disabled);
    }

    void combos()
    {
        QComboBox box;
        // Each call returns where its text went: m at 0, B before it at 0, z at 2 after B and m.
        QCOMPARE(insertComboTextSorted(&box, "m"), 0);
        QCOMPARE(insertComboTextSorted(&box, "B"), 0);
        QCOMPARE(insertComboTextSorted(&box, "z"), 2);
        QCOMPARE(insertComboTextSorted(&box, "b"), 1); // equal ignoring case: right after
        QCOMPARE(box.itemText(0), QString("B"));
        QCOMPARE(box.itemText(1), QString("b"));

        // Search from the end ignoring case: the later of two case variants.
        QCOMPARE(selectComboText(&box, "B"), 1);
        QCOMPARE(box.currentIndex(), 1);
        // A text not found clears the selection and returns -1.
        QCOMPARE(selectComboText(&box, "none"), -1);
        QCOMPARE(box.currentIndex(), -1);
        box.addItem("");
        box.setCurrentIndex(0);
        // An empty text selects nothing, even with an empty item at 4.
        QCOMPARE(selectComboText(&box, ""), -1);
        QCOMPARE(box.currentIndex(), -1);

        // Exact, case-sensitive.
        QComboBox c2;
        c2.addItems({"Alpha", "beta"});
        // With both flags false nothing is added, and the case-sensitive search misses Alpha.
        QCOMPARE(setComboText(&c2, "alpha", false, false), -1);
        QCOMPARE(c2.currentIndex(), -1);
        QCOMPARE(setComboText(&c2, "beta", false, false), 1);
        // The first flag adds a missing text; with the second also set it goes in sorted order,
        // after Alpha at 1, giving Alpha, alpha, beta.
        QCOMPARE(setComboText(&c2, "alpha", true, true), 1); // sorted: after "Alpha"
        QCOMPARE(c2.count(), 3);
        // With the second flag off, Zeta is appended at 3 and selected.
        QCOMPARE(setComboText(&c2, "Zeta", true, false), 3);
        QCOMPARE(c2.currentIndex(), 3);
    }

    void tableCells()
    {
        QTableWidget t(2, 3);
        // The first write creates the cell's item; a second write to the same cell reuses it.
        QTableWidgetItem *a = setCellText(&t, 1, 2, "x");
        QVERIFY(a);
        QCOMPARE(t.item(1, 2), a);
        QCOMPARE(setCellText(&t, 1, 2, "y"), a);
        QCOMPARE(a->text(), QString("y"));
        QTableWidgetItem *h = setHeaderText(&t, 0, "head");
        QCOMPARE(t.horizontalHeaderItem(0), h);
        QCOMPARE(h->text(), QString("head"));
        QTableWidgetItem *r = setRowHeaderText(&t, 1, "row");
        QCOMPARE(t.verticalHeaderItem(1), r);
        // Positions outside the table make nothing.
        QVERIFY(!setCellText(&t, 2, 0, "x"));
        QVERIFY(!setCellText(&t, 0, -1, "x"));
        QVERIFY(!setHeaderText(&t, 3, "x"));
        QVERIFY(!setRowHeaderText(&t, 2, "x"));

        // Not shown: headers invisible, so only cells are filled.
        QTableWidget f(2, 2);
        fillTableItems(&f);
        QVERIFY(!f.horizontalHeaderItem(0));
        QVERIFY(!f.verticalHeaderItem(0));
        for (int i = 0; i < 2; ++i)
            for (int j = 0; j < 2; ++j)
                QVERIFY(f.item(i, j));

        setCellText(&f, 1, 1, "keep?");
        // One row is left with the column count unchanged; the remaining cell holds an item with
        // empty text, since the pointer is used directly.
        resetTableToOneRow(&f);
        QCOMPARE(f.rowCount(), 1);
        QCOMPARE(f.columnCount(), 2);
        QCOMPARE(f.item(0, 0)->text(), QString());
    }

    void fitColumns()
    {
        QTableWidget t(2, 2);
        // Minimum section sizes of 1 stop the headers from raising the small widths checked below.
        t.horizontalHeader()->setMinimumSectionSize(1);
        t.verticalHeader()->setMinimumSectionSize(1);
        fitTableColumn(&t, 0);
        // An empty column gets only the 8 pixels of padding.
        QCOMPARE(t.columnWidth(0), 8);
        const int before = t.columnWidth(1);
        fitTableColumn(&t, 2); // beyond the columns: nothing
        QCOMPARE(t.columnWidth(1), before);
        const QFontMetrics fm(t.font());
        setCellText(&t, 0, 1, "short");
        setCellText(&t, 1, 1, "a much longer text");
        fitTableColumns(&t);
        // The widest cell text plus 8; rows become the font height plus 2.
        QCOMPARE(t.columnWidth(1), fm.horizontalAdvance("a much longer text") + 8);
        QCOMPARE(t.verticalHeader()->defaultSectionSize(), fm.height() + 2);
        setHeaderText(&t, 0, "the widest header of them all");
        fitTableColumn(&t, 0);
        // Header text counts too, so the long header sets column 0.
        QCOMPARE(t.columnWidth(0), fm.horizontalAdvance("the widest header of them all") + 8);
    }

    void cellArrow()
    {
        QTableWidget t(2, 2);
        t.horizontalHeader()->setMinimumSectionSize(1);
        t.verticalHeader()->setMinimumSectionSize(1);
        // Fixed 40 by 20 cells make the arrow's place computable by hand.
        t.setColumnWidth(0, 40);
        t.setColumnWidth(1, 40);
        t.setRowHeight(0, 20);
        t.setRowHeight(1, 20);
        QCOMPARE(t.rowHeight(1), 20);
        QImage img(100, 60, QImage::Format_RGB32);
        img.fill(Qt::black);
        {
            QPainter p(&img);
            drawCellArrow(&t, &p, 1, 1, false);
            // The call leaves the painter with a dark grey pen and a red brush.
            QCOMPARE(p.pen().color(), QColor(Qt::darkGray));
            QCOMPARE(p.brush().color(), QColor(Qt::red));
        }
        // Cell (1,1): right 76, top 24, side 12: a red triangle from y 24 to 36, left 64.
        QCOMPARE(img.pixelColor(70, 33), QColor(Qt::red));
        // Above the top at 24 and left of 64 the image stays black.
        QCOMPARE(img.pixelColor(70, 22), QColor(Qt::black));
        QCOMPARE(img.pixelColor(50, 33), QColor(Qt::black));
        // Out of range: nothing painted.
        QImage blank(100, 60, QImage::Format_RGB32);
        blank.fill(Qt::black);
        QImage copy = blank;
        {
            QPainter p(&blank);
            // Row 2 is out of range and a null table draws nothing, so the image must equal its
            // copy.
            drawCellArrow(&t, &p, 2, 0, true);
            drawCellArrow(nullptr, &p, 0, 0, true);
        }
        QCOMPARE(blank, copy);
    }

    void placement()
    {
        QWidget a, b, c;
        a.setGeometry(10, 20, 50, 30);
        b.setGeometry(100, 5, 40, 10);
        c.setGeometry(7, 7, 20, 20);
        // Each widget after the first moves just below the one before with a gap of 3, keeping its
        // x: b to 20 + 30 + 3 = 53, c to 53 + 10 + 3 = 66.
        stackBelow({&a, &b, &c}, 3);
        QCOMPARE(a.pos(), QPoint(10, 20));
        QCOMPARE(b.pos(), QPoint(100, 53));
        QCOMPARE(c.pos(), QPoint(7, 66));
        // The same chaining sideways with a gap of 2: b to 10 + 50 + 2 = 62, c to 62 + 40 + 2 =
        // 104; y stays.
        chainRightOf({&a, &b, &c}, 2);
        QCOMPARE(b.pos(), QPoint(62, 53));
        QCOMPARE(c.pos(), QPoint(104, 66));
        setLeftAll({&a, &b}, 1);
        QCOMPARE(b.pos(), QPoint(1, 53));
        // Only the width changes; c keeps its height of 20.
        setWidthAll({&a, &c}, 77);
        QCOMPARE(c.size(), QSize(77, 20));

        QWidget ref;
        ref.setGeometry(0, 100, 10, 51);
        // y = 100 + (51 − 30) / 2 = 110, while x stays 1.
        centreVertically(&a, &ref);
        QCOMPARE(a.pos(), QPoint(1, 100 + (51 - 30) / 2));

        QWidget container;
        container.resize(300, 200);
        QWidget inner(&container);
        inner.setGeometry(10, 20, 5, 5);
        // From (10, 20) in a 300 by 200 container: 286 = 300 − 10 − 4 and 180 = 200 − 20.
        fitToWidget(&container, &inner, true, true, 4);
        QCOMPARE(inner.size(), QSize(286, 180));
        // With both flags false the inner widget takes the container's full size.
        fitToWidget(&container, &inner, false, false, 4);
        QCOMPARE(inner.size(), QSize(300, 200));

        // With a parent the parent is the area, the reference is not used.
        QWidget parentWin;
        parentWin.setGeometry(100, 100, 400, 300);
        QWidget dlg(&parentWin, Qt::Dialog);
        dlg.resize(100, 50);
        centreWindow(&dlg, &ref);
        // Centred in the parent at (100, 100): 100 + (400 − 100) / 2 = 250 and 100 + (300 − 50) /
        // 2 = 225.
        QCOMPARE(dlg.pos(), QPoint(100 + 150, 100 + 125));
        QWidget top;
        top.resize(100, 50);
        centreWindow(&top, &ref);
        // Without a parent it is centred on ref: x = (10 − 100) / 2 = −45, y = 100 + 1 / 2 = 100
        // in integer division.
        QCOMPARE(top.pos(), QPoint(0 + (10 - 100) / 2, 100 + (51 - 50) / 2));
    }

    // The number is 1-based over the non-empty filters: the empty entry between ";;;;" does not
    // count, 5 past the end gives the last, and 0 the first.
    void fileChooser_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("filter");
        // clang-format off
        QTest::newRow("first") << 1 << "Text (*.txt)";
        QTest::newRow("second") << 2 << "Logs (*.log)";
        QTest::newRow("past the end") << 5 << "All (*)";
        QTest::newRow("below one") << 0 << "Text (*.txt)";
        // clang-format on
    }
    void fileChooser()
    {
        QFETCH(int, number);
        QFETCH(QString, filter);
        QTemporaryDir dir;
        const QString existing = dir.filePath("cur.txt");
        QFile f(existing);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QString seenFilter, seenDir;
        // Runs inside the dialog's modal loop: notes the selected filter and directory, then
        // accepts.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            seenFilter = dlg->selectedNameFilter();
            seenDir = dlg->directory().absolutePath();
            static_cast<QDialog *>(dlg)->accept();
        });
        QString chosen = "unchanged";
        const bool ok = chooseFileName("Pick", "Text (*.txt);;;;Logs (*.log);;All (*)", existing, number,
                                       chosen);
        QVERIFY(ok);
        QCOMPARE(seenFilter, filter);
        QCOMPARE(seenDir, QDir(dir.path()).absolutePath());
        // Accepting at once returns the existing file passed in, whose directory the dialog opened
        // in.
        QCOMPARE(chosen, existing);
    }

    void fileChooserCancelled()
    {
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                dlg->reject();
        });
        QString chosen = "unchanged";
        // A cancelled dialog makes the call return false and leaves chosen as it was.
        QVERIFY(!chooseFileName("Pick", "All (*)", "/no/such/file.txt", 1, chosen));
        QCOMPARE(chosen, QString("unchanged"));
    }
};

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"
