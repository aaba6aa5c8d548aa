// The message hooks in a program without the widget helpers: defaultMessage has no box to show,
// so it writes the text to Qt's message log and answers as a box closed at once; and the two
// desktop helpers beside the hooks.
#include <QtTest>
#include <QDesktopServices>
#include <QStandardPaths>

#include "messagerecorder.h"
#include "messages.h"

class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls << url; }
};

class TestMessageHooks : public QObject
{
    Q_OBJECT
private slots:
    // Runs first: nothing has touched the globals yet.
    void initialState()
    {
        QVERIFY(messageHook == &defaultMessage);
        QVERIFY(sqlErrorHook == &defaultMessage);
        QCOMPARE(defaultMessageParent, nullptr);
        QCOMPARE(useDefaultMessageParent, false);
        QVERIFY(messageBoxes == nullptr);
    }

    void withoutBoxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("answer");
        // clang-format off
        QTest::newRow("0 plain") << 0 << 1024;
        QTest::newRow("1 error") << 1 << 1024;
        QTest::newRow("2 warning") << 2 << 1024;
        QTest::newRow("3 information") << 3 << 1024;
        QTest::newRow("4 question: No") << 4 << 65536;
        QTest::newRow("5 counts as information") << 5 << 1024;
        QTest::newRow("-1 counts as information") << -1 << 1024;
        // clang-format on
    }
    void withoutBoxes()
    {
        QFETCH(int, type);
        QFETCH(int, answer);
        const QString text = QString::fromUtf8("Строка 1\nline 2");
        QTest::ignoreMessage(QtWarningMsg, qUtf8Printable(text));
        QCOMPARE(defaultMessage(nullptr, text, type, 16384), answer); // the buttons are not read
        // The same through the hooks, the parent whatever it is.
        QTest::ignoreMessage(QtWarningMsg, "QAct: failed");
        QCOMPARE(sqlErrorHook(reinterpret_cast<QWidget *>(0x10), "QAct: failed", type, 1024), answer);
    }

    // hookMessage goes through whatever messageHook holds now, and back on the default hook to
    // the log.
    void hookMessagePassesThrough()
    {
        {
            MessageRecorder calls(messageHook, 65536);
            QCOMPARE(hookMessage(nullptr, "WriteRec2Stream: операция прервана.", 2, 1024), 65536);
            QCOMPARE(calls.texts(), QStringList{"WriteRec2Stream: операция прервана."});
        }
        QTest::ignoreMessage(QtWarningMsg, "done");
        QCOMPARE(hookMessage(nullptr, "done", 3, 1024), 1024);
    }

    // The file goes to the desktop as a file URL, blanks and Cyrillic included.
    void openLocalFileHandsOverUrl()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler("file", &catcher, "open");
        const QString path = QDir::tempPath() + "/pm report/журнал #1.htm";
        openLocalFile(path);
        QDesktopServices::unsetUrlHandler("file");
        QCOMPARE(catcher.urls.size(), 1);
        QVERIFY(catcher.urls[0].isLocalFile());
        QCOMPARE(catcher.urls[0].toLocalFile(), path);
    }

    void documentsFolderOfHome()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        if (QFile::exists(config + "/user-dirs.dirs"))
            QSKIP("the user's folders are configured; the fallback rule does not apply");
        QCOMPARE(documentsFolder(), QDir::homePath() + "/Documents");
    }
};

QTEST_GUILESS_MAIN(TestMessageHooks)
#include "tst_messagehooks.moc"
