/*
 * Tests QButtonFrame, a QFrame that reports mouse presses and releases through its mouseDown,
 * mouseUp and clicked signals, and the updated signal of QGraphicsView_m. A press turns a Plain or
 * Raised shadow into Sunken and takes the mouse grab, and a release gives up the grab and leaves
 * the shadow Raised, unless a fixed look keeps the shadow where it is. Recorder logs the shadow
 * and the grab owner at each signal, so the expected logs pin down the order of these steps.
 * Events go in either through send, which builds them directly, or through QTest on the top-level
 * window, so the grab decides delivery. The last test counts viewport paint events against updated
 * emissions while the view is shown and then hidden.
 */
#include <QtTest>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QScrollBar>
#include <QVBoxLayout>

#include "graphview.h"
#include "qbuttonframe.h"

// A parent that records the presses Qt offers it after the frame leaves them unaccepted.
class Holder : public QWidget
{
public:
    // Counts every press that reaches the holder; click expects exactly 1 after a single press on
    // the frame, which shows that the frame passed the press up to its parent.
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *e) override
    {
        ++presses;
        // Hands the event on to the base handler so its default handling still runs after the
        // count.
        QWidget::mousePressEvent(e);
    }
};

// Records each signal of a frame with the shadow and the grab state at that moment.
struct Recorder
{
    QStringList log;
    explicit Recorder(QButtonFrame *f)
    {
        // Builds entries such as "down/sunken" or "down/sunken/grab"; the "/grab" suffix appears
        // only if the frame holds the mouse grab while the signal is being emitted.
        auto note = [this, f](const char *what) {
            const char *shadow = f->frameShadow() == QFrame::Sunken   ? "sunken"
                                 : f->frameShadow() == QFrame::Raised ? "raised"
                                                                      : "plain";
            log << QString("%1/%2%3").arg(what, shadow, QWidget::mouseGrabber() == f ? "/grab" : "");
        };
        // note captures this, so the Recorder must stay at the same address for as long as the
        // frame can emit; using f as the context object drops these connections when the frame is
        // destroyed.
        QObject::connect(f, &QButtonFrame::mouseDown, f, [=] { note("down"); });
        QObject::connect(f, &QButtonFrame::mouseUp, f, [=] { note("up"); });
        QObject::connect(f, &QButtonFrame::clicked, f, [=] { note("clicked"); });
    }
};

class TestButtonFrame : public QObject
{
    Q_OBJECT

    static void send(QWidget *w, QEvent::Type type, Qt::MouseButton b, Qt::MouseButtons held,
                     QPoint pos = QPoint(4, 4))
    {
        // The global position is taken from the widget's mapping so the event is consistent;
        // sendEvent delivers it at once to w itself, whatever the current grab, and it can send
        // event types such as a double click directly.
        QMouseEvent e(type, pos, w->mapToGlobal(pos), b, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

private slots:
    void metaObject()
    {
        QButtonFrame f(nullptr);
        const QMetaObject *mo = f.metaObject();
        QCOMPARE(QString(mo->className()), QString("QButtonFrame"));
        QCOMPARE(QString(mo->superClass()->className()), QString("QFrame"));
        // Exactly three methods of its own, all of them the signals checked below; any added slot
        // or invokable would change this count.
        QCOMPARE(mo->methodCount() - mo->methodOffset(), 3);
        QCOMPARE(mo->method(mo->methodOffset() + 0).methodSignature(), QByteArray("mouseDown()"));
        QCOMPARE(mo->method(mo->methodOffset() + 1).methodSignature(), QByteArray("mouseUp()"));
        QCOMPARE(mo->method(mo->methodOffset() + 2).methodSignature(), QByteArray("clicked()"));
        // Equal counts mean the class declares no properties of its own.
        QCOMPARE(mo->propertyCount(), mo->propertyOffset());
        QVERIFY(qobject_cast<QButtonFrame *>(static_cast<QObject *>(&f)));
        QVERIFY(f.inherits("QFrame"));
        // No look of its own until its creator sets one.
        QCOMPARE(f.frameShape(), QFrame::NoFrame);
        QCOMPARE(f.frameShadow(), QFrame::Plain);
        // The flags of a freshly made frame with no parent, compared against another such frame,
        // so construction sets them the same way every time.
        QCOMPARE(f.windowFlags(), QButtonFrame(nullptr).windowFlags());
    }

    void click_data()
    {
        QTest::addColumn<bool>("fixedLook");
        QTest::addColumn<int>("button");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("shadowAfter");
        // The order inside each entry is pinned down: the shadow is already Sunken when mouseDown
        // fires but the grab comes afterwards, and on release both the grab and the Sunken look
        // are gone before mouseUp.
        const QStringList moving{"down/sunken", "up/raised", "clicked/raised"};
        const QStringList fixed{"down/plain", "up/plain", "clicked/plain"};
        // clang-format off
        QTest::newRow("left") << false << int(Qt::LeftButton) << moving << int(QFrame::Raised);
        // Right and middle presses give the same full sequence as the left one, so any button
        // counts as a click.
        QTest::newRow("right") << false << int(Qt::RightButton) << moving << int(QFrame::Raised);
        QTest::newRow("middle") << false << int(Qt::MiddleButton) << moving << int(QFrame::Raised);
        QTest::newRow("fixed left") << true << int(Qt::LeftButton) << fixed << int(QFrame::Plain);
        QTest::newRow("fixed right") << true << int(Qt::RightButton) << fixed << int(QFrame::Plain);
        // clang-format on
    }
    void click()
    {
        QFETCH(bool, fixedLook);
        QFETCH(int, button);
        QFETCH(QStringList, log);
        QFETCH(int, shadowAfter);
        Holder holder;
        auto f = new QButtonFrame(&holder);
        f->setFrameShape(QFrame::Box);
        f->setFrameShadow(QFrame::Plain);
        f->setGeometry(10, 10, 16, 16);
        f->setFixedLook(fixedLook);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        Recorder rec(f);
        const auto b = Qt::MouseButton(button);

        // The pressed button is also the only button held.
        send(f, QEvent::MouseButtonPress, b, b);
        // Between press and release the frame holds the grab and shows the pressed look.
        QCOMPARE(QWidget::mouseGrabber(), f);
        QCOMPARE(f->frameShadow(), fixedLook ? QFrame::Plain : QFrame::Sunken);
        QCOMPARE(f->frameShape(), QFrame::Box);
        QCOMPARE(holder.presses, 1);
        // By release time no button is held any more.
        send(f, QEvent::MouseButtonRelease, b, Qt::NoButton);

        QCOMPARE(rec.log, log);
        // The shadow ends Raised and does not return to the Plain it started with, unless the look
        // was fixed.
        QCOMPARE(int(f->frameShadow()), shadowAfter);
        QVERIFY(!QWidget::mouseGrabber());

        // A second click never brings the plain look back.
        QTest::mouseClick(f, b);
        QCOMPARE(int(f->frameShadow()), shadowAfter);
        // Six entries: three for each of the two clicks.
        QCOMPARE(rec.log.size(), 6);
    }

    // The look can be fixed at any time; from then on the shadow stays where it is.
    void fixLater()
    {
        // A frame with no parent that is never shown; QTest still delivers the events to it.
        QButtonFrame f(nullptr);
        f.setFrameShadow(QFrame::Plain);
        QTest::mouseClick(&f, Qt::LeftButton);
        // One click changes Plain to Raised for good.
        QCOMPARE(f.frameShadow(), QFrame::Raised);
        f.setFixedLook(true);
        QTest::mousePress(&f, Qt::LeftButton);
        // Once the look is fixed, a press leaves Raised in place instead of sinking it.
        QCOMPARE(f.frameShadow(), QFrame::Raised);
        QTest::mouseRelease(&f, Qt::LeftButton);
        f.setFixedLook(false);
        QTest::mousePress(&f, Qt::LeftButton);
        // Unfixing brings the pressed look back on the very next press.
        QCOMPARE(f.frameShadow(), QFrame::Sunken);
        QTest::mouseRelease(&f, Qt::LeftButton);
    }

    // Pressed inside, released outside: the grab brings the release to the frame, which clicks.
    void releaseOutside()
    {
        Holder holder;
        holder.resize(200, 200);
        auto f = new QButtonFrame(&holder);
        f->setGeometry(10, 10, 16, 16);
        holder.show();
        QVERIFY(QTest::qWaitForWindowExposed(&holder));
        Recorder rec(f);
        QWindow *win = holder.windowHandle();
        // Window coordinates (18,18) fall inside the frame's geometry, which runs from 10 to 26 on
        // each axis.
        QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, QPoint(18, 18));
        QCOMPARE(QWidget::mouseGrabber(), f);
        // The point (150,150) is outside the frame but still inside the 200 by 200 holder, so only
        // the grab sends the release to the frame.
        QTest::mouseMove(win, QPoint(150, 150));
        QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, QPoint(150, 150));
        QCOMPARE(rec.log, (QStringList{"down/sunken", "up/raised", "clicked/raised"}));
        QVERIFY(!QWidget::mouseGrabber());
    }

    // Two buttons pressed and let go: every press and every release is reported.
    void twoButtons()
    {
        QButtonFrame f(nullptr);
        Recorder rec(&f);
        send(&f, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        // The left button is still held here; the existing grab is what adds "/grab" to the second
        // entry.
        send(&f, QEvent::MouseButtonPress, Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        // Releasing one button while another is still held already gives mouseUp and clicked.
        send(&f, QEvent::MouseButtonRelease, Qt::RightButton, Qt::LeftButton);
        send(&f, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        // The second press comes while the first one's grab is held.
        QCOMPARE(rec.log, (QStringList{"down/sunken", "down/sunken/grab", "up/raised", "clicked/raised",
                                       "up/raised", "clicked/raised"}));
    }

    // A double click reaches the press handler a second time: two full clicks.
    void doubleClick()
    {
        QButtonFrame f(nullptr);
        Recorder rec(&f);
        send(&f, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(&f, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        // The double-click event takes the place of the second press.
        send(&f, QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        send(&f, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        QCOMPARE(rec.log, (QStringList{"down/sunken", "up/raised", "clicked/raised", "down/sunken",
                                       "up/raised", "clicked/raised"}));
    }

    // The graph view reports each of its paints once, after painting, and nothing while hidden.
    void graphViewPaints()
    {
        QWidget page;
        auto lay = new QVBoxLayout(&page);
        // The view is placed in a layout so that resizing the page resizes the view.
        auto gv = new QGraphicsView_m(&page);
        lay->addWidget(gv);
        const QMetaObject *mo = gv->metaObject();
        QCOMPARE(QString(mo->className()), QString("QGraphicsView_m"));
        // updated() is the only method the class adds.
        QCOMPARE(mo->methodCount() - mo->methodOffset(), 1);
        QCOMPARE(mo->method(mo->methodOffset()).methodSignature(), QByteArray("updated()"));
        QVERIFY(qobject_cast<QGraphicsView *>(gv));

        // The scene is far larger than a 300 by 200 page, so the horizontal scroll bar has a range
        // and setting it to 500 actually scrolls.
        QGraphicsScene scene(0, 0, 3000, 3000);
        scene.addRect(0, 0, 100, 100);
        gv->setScene(&scene);
        page.resize(300, 200);

        int paints = 0, signals_ = 0;
        struct PaintCounter : QObject
        {
            int *n;
            explicit PaintCounter(int *c) : n(c) {}
            // Returning false lets the paint reach the viewport, so counting it does not stop the
            // drawing.
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    ++*n;
                return false;
            }
        } counter(&paints);
        gv->viewport()->installEventFilter(&counter);
        connect(gv, &QGraphicsView_m::updated, this, [&] { ++signals_; });

        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_VERIFY(signals_ > 0);
        // Equal totals mean one updated signal for each viewport paint.
        QCOMPARE(signals_, paints);

        // repaint paints synchronously, so the counts can be compared at once without waiting.
        gv->viewport()->repaint();
        QCOMPARE(signals_, paints);
        int before = signals_;
        gv->horizontalScrollBar()->setValue(500);
        QTRY_VERIFY(signals_ > before);
        QCOMPARE(signals_, paints);
        before = signals_;
        page.resize(400, 300);
        QTRY_VERIFY(signals_ > before);
        before = signals_;
        // The rectangle is placed around the scene point at the viewport's centre, so the scene
        // change falls inside the visible area and needs a repaint.
        const QPointF seen = gv->mapToScene(gv->viewport()->rect().center());
        scene.addRect(seen.x() - 20, seen.y() - 20, 40, 40);
        QTRY_VERIFY(signals_ > before);
        QCOMPARE(signals_, paints);

        gv->hide();
        // Clears pending events before taking the baseline, so that paints queued before hiding
        // are not counted afterwards.
        QCoreApplication::processEvents();
        before = signals_;
        scene.addRect(10, 10, 20, 20);
        gv->horizontalScrollBar()->setValue(0);
        // Both changes would repaint a visible view; the wait gives any queued paint time to
        // arrive.
        QTest::qWait(50);
        QCOMPARE(signals_, before);
        QCOMPARE(paints, before);
    }
};

QTEST_MAIN(TestButtonFrame)
#include "tst_buttonframe.moc"
