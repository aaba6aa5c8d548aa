/*
 * Reads the icon resource compiled into the application library and checks that it holds four
 * square 32-bit images, with transparent corners and an opaque centre, at sizes 16, 24, 32 and 48.
 * It then checks that QIcon offers the same sizes. initTestCase must register the resource before
 * either test opens the ":/res" path.
 */
#include <QtTest>
#include <QIcon>
#include <QImageReader>

// The program icon is built into the application library as a resource: one Windows icon file
// with four 32-bit images whose corners are transparent and whose middle is opaque.
class TestIcon : public QObject
{
    Q_OBJECT
private slots:
    // Without this registration the resource path would not resolve in the test program.
    void initTestCase() { Q_INIT_RESOURCE(perimonitor); }

    void fourSizes()
    {
        QImageReader reader(":/res/_res/qt.ico");
        QCOMPARE(reader.format(), QByteArray("ico"));
        QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
        QCOMPARE(reader.imageCount(), 4);
        QList<int> sizes;
        // The reader starts at the first image, and jumpToNextImage returns false after the last.
        do {
            QImage img = reader.read();
            QVERIFY2(!img.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(img.depth(), 32);
            QVERIFY(img.hasAlphaChannel());
            QCOMPARE(img.width(), img.height());
            const int s = img.width();
            QCOMPARE(qAlpha(img.pixel(0, 0)), 0);
            QCOMPARE(qAlpha(img.pixel(s - 1, 0)), 0);
            // For a size of 16, this checks pixel (8, 8).
            QCOMPARE(qAlpha(img.pixel(s / 2, s / 2)), 255);
            sizes << s;
        } while (reader.jumpToNextImage());
        // The images are sorted because the file's order of images is not asserted.
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48}));
    }

    void iconOffersEverySize()
    {
        const QIcon icon(":/res/_res/qt.ico");
        QVERIFY(!icon.isNull());
        QList<int> sizes;
        for (const QSize &s : icon.availableSizes())
            sizes << s.width();
        std::sort(sizes.begin(), sizes.end());
        QCOMPARE(sizes, (QList<int>{16, 24, 32, 48}));
        QCOMPARE(icon.pixmap(QSize(24, 24)).size(), QSize(24, 24));
    }
};

QTEST_MAIN(TestIcon)
#include "tst_icon.moc"
