// The graph page of the main window: what drawGraph puts into the scene, when it draws at all,
// the staleness limit from its spin box and unit, the horizontal scale, and a screenshot.
#include "choices.h"
#include "graphfixture.h"
#include "graphlayout.h"
#include "mainfixture.h"

#include "dbthread.h"
#include "graphview.h"
#include "mainu.h"
#include "tabpages.h"
#include "ui_mainu.h"

#include <QComboBox>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QSlider>
#include <QSpinBox>
#include <QtTest>

using namespace graphfixture;

class tst_graphview : public QObject
{
    Q_OBJECT

    QTemporaryDir odbcDir;
    ProgramDir *program = nullptr;
    Mainu *w = nullptr;

    // The window after its first refresh (which fails: the data source does not exist), with
    // the graph page shown and current and the error flag cleared, so the views draw.
    void openGraphPage()
    {
        QVERIFY(w->thread->wait(20000));
        QTRY_VERIFY(!w->thread->busy);
        QCoreApplication::processEvents();
        w->dbError = false;
        w->tabPages->showPage(QStringLiteral("tab"));
        w->tabPages->setCurrentPage(GraphPage);
        QCOMPARE(w->tabPages->currentPage(), GraphPage);
    }

    QList<QGraphicsRectItem *> rects() const
    {
        QList<QGraphicsRectItem *> out;
        for (QGraphicsItem *item : w->scene.items(Qt::AscendingOrder))
            if (auto *r = qgraphicsitem_cast<QGraphicsRectItem *>(item))
                out << r;
        return out;
    }

    QList<QGraphicsLineItem *> lines() const
    {
        QList<QGraphicsLineItem *> out;
        for (QGraphicsItem *item : w->scene.items(Qt::AscendingOrder))
            if (auto *l = qgraphicsitem_cast<QGraphicsLineItem *>(item))
                out << l;
        return out;
    }

    QColor swatch(int state)
    {
        Qt::GlobalColor text;
        return w->stateColor(state, &text);
    }

    void redraw()
    {
        w->graphOk = false;
        w->drawGraph(false);
    }

private slots:
    void initTestCase() { startTestProgram(odbcDir); }

    void init()
    {
        program = new ProgramDir;
        QVERIFY(program->writeIni());
        w = new Mainu;
        openGraphPage();
    }

    void cleanup()
    {
        delete w;
        w = nullptr;
        delete program;
        program = nullptr;
    }

    // The fixture tree with the default limit of 16 minutes: bars in the swatch colours of their
    // states, the stale part light grey, separators and grid across the drawing, separatorY stored.
    void drawsTheTree()
    {
        w->ui->maxdxt->setValue(16);
        w->ui->dxtunit->setCurrentIndex(MinutesUnit);
        w->ui->viewtype->setCurrentIndex(FullView);
        const QDateTime before = QDateTime::currentDateTimeUtc();
        w->stations = tree(before);
        redraw();
        QVERIFY(w->graphOk);

        const GraphLayout expected = layoutGraph(tree(before), before, 960, 0);
        const QList<QGraphicsRectItem *> r = rects();
        QCOMPARE(r.size(), expected.rects.size());
        for (int i = 0; i < r.size(); ++i) {
            const QRectF got = r[i]->rect();
            const QRectF want = expected.rects[i].rect;
            // The window took its own moment of drawing, a little after ours.
            QVERIFY2(qAbs(got.x() - want.x()) < 2.0, qPrintable(QString::number(i)));
            QCOMPARE(got.y(), want.y());
            QCOMPARE(got.width(), want.width());
            QCOMPARE(got.height(), 8.0);
            QCOMPARE(r[i]->brush().style(), Qt::SolidPattern);
            QCOMPARE(r[i]->brush().color(),
                     expected.rects[i].stale ? QColor(Qt::lightGray) : swatch(expected.rects[i].state));
        }
        // First check of BHZ: 16 minutes in its colour, 14 in light grey.
        QCOMPARE(r[0]->rect().width(), 960.0);
        QCOMPARE(r[1]->rect().width(), 840.0);
        QCOMPARE(r[1]->rect().x(), r[0]->rect().x() + 960);
        QCOMPARE(r[0]->brush().color(), swatch(1));
        QCOMPARE(r[2]->brush().color(), swatch(0));
        QCOMPARE(r[3]->brush().color(), swatch(2));
        QVERIFY(swatch(0) != swatch(1));

        QCOMPARE(w->stations[0].separatorY, 52);
        QCOMPARE(w->stations[1].separatorY, 74);
        QCOMPARE(w->stations[2].separatorY, 102);
        const QList<QGraphicsLineItem *> l = lines();
        QCOMPARE(l.size(), expected.separators.size() + expected.gridLines.size());
        QCOMPARE(l[0]->line().y1(), 52.0);
        QCOMPARE(l[1]->line().y1(), 74.0);
        QCOMPARE(l[2]->line().x1(), l[0]->line().x2()); // the grid starts at the right edge
        QCOMPARE(l.last()->line().y2(), 102.0);
    }

    // The staleness limit is the spin box's count in the unit of its combo box.
    void staleLimit_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("unit");
        QTest::addColumn<double>("limit");
        // clang-format off
        QTest::newRow("seconds") << 100 << 0 << 100.0;
        QTest::newRow("minutes") << 16 << 1 << 960.0;
        QTest::newRow("hours") << 2 << 2 << 7200.0;
        QTest::newRow("days") << 1 << 3 << 86400.0;
        // clang-format on
    }

    void staleLimit()
    {
        QFETCH(int, count);
        QFETCH(int, unit);
        QFETCH(double, limit);
        w->ui->maxdxt->setValue(count);
        w->ui->dxtunit->setCurrentIndex(unit);
        w->ui->viewtype->setCurrentIndex(LastCheckView);
        w->stations = tree(QDateTime::currentDateTimeUtc());
        redraw();
        const QList<QGraphicsRectItem *> r = rects();
        QCOMPARE(r.size(), 4); // one bar per channel with checks, as wide as the limit
        for (QGraphicsRectItem *bar : r)
            QCOMPARE(bar->rect().width(), limit);
    }

    // Nothing is drawn before the window has started, while the graph is up to date, or while
    // another page is current.
    void drawsOnlyWhenDue()
    {
        w->stations = tree(QDateTime::currentDateTimeUtc());
        w->scene.clear();
        w->started = 0;
        w->graphOk = false;
        w->drawGraph(false);
        QVERIFY(w->scene.items().isEmpty());
        QVERIFY(!w->graphOk);
        w->started = 1;

        w->graphOk = true;
        w->drawGraph(false);
        QVERIFY(w->scene.items().isEmpty());

        w->tabPages->setCurrentPage(TreePage);
        QVERIFY(w->tabPages->currentPage() != GraphPage);
        w->graphOk = false;
        w->drawGraph(false);
        QVERIFY(w->scene.items().isEmpty());
        QVERIFY(!w->graphOk);

        w->tabPages->setCurrentPage(GraphPage);
        w->graphOk = false;
        w->drawGraph(false);
        QVERIFY(!w->scene.items().isEmpty());
        QVERIFY(w->graphOk);
    }

    // The slider scales x only; each value replaces the previous scale, and the redraw it asks
    // for leaves one set of items.
    void horizontalScale()
    {
        w->stations = tree(QDateTime::currentDateTimeUtc());
        w->ui->scale1->setValue(100);
        redraw();
        const int items = w->scene.items().size();
        QCOMPARE(w->graphScale, 1.0);
        for (int percent : {50, 20, 73, 100, 1, 50}) {
            w->ui->scale1->setValue(percent);
            QVERIFY(w->graphOk);
            QCOMPARE(w->graphScale, percent / 100.0);
            const QTransform t = w->ui->gv->transform();
            QVERIFY2(qAbs(t.m11() - percent / 100.0) < 1e-9, qPrintable(QString::number(t.m11())));
            QVERIFY(qAbs(t.m22() - 1.0) < 1e-9);
            QCOMPARE(w->scene.items().size(), items);
        }
        // A full redraw keeps the slider's scale.
        redraw();
        QVERIFY(qAbs(w->ui->gv->transform().m11() - 0.5) < 1e-9);
    }

    // Without stations: no separator, and the grid is the single line at x = 20.
    void emptyTree()
    {
        w->stations.clear();
        redraw();
        QVERIFY(rects().isEmpty());
        const QList<QGraphicsLineItem *> l = lines();
        QCOMPARE(l.size(), 1);
        QCOMPARE(l[0]->line(), QLineF(20, 0, 20, 10));
    }

    // The graph page as the user would see it, saved for a look.
    void screenshot()
    {
        w->ui->maxdxt->setValue(16);
        w->ui->dxtunit->setCurrentIndex(MinutesUnit);
        w->ui->viewtype->setCurrentIndex(FullView);
        w->ui->scale1->setValue(10);
        w->stations = tree(QDateTime::currentDateTimeUtc());
        w->resize(900, 500);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        redraw();
        QVERIFY(!w->scene.items().isEmpty());
        QSignalSpy painted(w->ui->gv, &QGraphicsView_m::updated);
        w->ui->gv->viewport()->update();
        QTRY_VERIFY(painted.count() > 0);
        const QString path = qEnvironmentVariable("PM_BINARY_DIR", QDir::tempPath()) + "/graph-page.png";
        QVERIFY(w->grab().save(path));
        qInfo("screenshot: %s", qPrintable(path));
    }
};

QTEST_MAIN(tst_graphview)
#include "tst_graphview.moc"
