/*
 * Checks that the icon resource built into the application library holds exactly four images, each
 * 32-bit with an alpha channel, at widths 16, 24, 32 and 48. The resource must be registered in
 * initTestCase before the reader can open its path.
 */
#include <QtTest>
#include <QIcon>
#include <QImageReader>

// The program icon is built into the application library as a resource.
class TestIcon : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { Q_INIT_RESOURCE(perimonitor); }
    void fourSizes()
    {
        QImageReader reader(":/res/_res/qt.ico");
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QList<int> sizes;
        do {
            QImage img = reader.read();
            QVERIFY(!img.isNull());
            QCOMPARE(img.depth(), 32);
            QVERIFY(img.hasAlphaChannel());
            sizes << img.width();
        } while (reader.jumpToNextImage());
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48}));
    }
};

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
