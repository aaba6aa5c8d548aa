/*
 * Tests the log writer: logLine formats one timestamped entry, logEntryText folds the line breaks
 * in a text into blanks, and writeLogBatch appends a batch of lines, encoded in windows-1251, to a
 * file. When trimming is enabled, writeLogBatch first drops the oldest whole lines so the file
 * stays within a limit given in KB. It goes through a copy file named by logCopyPath, which every
 * successful call leaves absent. An empty QString from writeLogBatch means success; each failure
 * returns one of six fixed messages.
 */
#include <QtTest>
#include <QTemporaryDir>
#include <QTextCodec>

#include "logfile.h"

namespace {

QByteArray readBytes(const QString &path)
{
    QFile f(path);
    // An unreadable or absent file reads as a marker, so a comparison against an expected empty
    // content still fails.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY and QCOMPARE return from this helper only; the failure is recorded, but
    // the calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), qint64(bytes.size()));
}

// Numbered lines "old NNNN ...", each ending in a line feed, together about size bytes.
QByteArray oldLines(int size, int *count = nullptr)
{
    QByteArray all;
    int n = 0;
    // The loop stops at the first line that reaches or passes size, so the result is at least size
    // bytes and under size plus one line; size 0 gives an empty array and count 0.
    while (all.size() < size) {
        // rightJustified pads but never cuts, so past 9999 the numbers widen and the lines grow by
        // a byte.
        all += "old " + QByteArray::number(n).rightJustified(4, '0') + " xxxxxxxxxxxxxxxxxxxxxxxx\n";
        ++n;
    }
    if (count)
        *count = n;
    return all;
}

} // namespace

class TestLogFile : public QObject
{
    Q_OBJECT
    QTextCodec *cp1251 = nullptr;

private slots:
    void initTestCase()
    {
        // codecForName gives null when the code page is not built in; every writeLogBatch test
        // needs it, so the run stops here.
        cp1251 = QTextCodec::codecForName("windows-1251");
        QVERIFY(cp1251);
    }

    void lineFormat_data()
    {
        QTest::addColumn<char>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("start") << 'i' << "Perimonitor started"
                               << "10:15:00 14.12.2026 #[Perimonitor][i] Perimonitor started#";
        QTest::newRow("error") << 'e' << "opendb: x" << "10:15:00 14.12.2026 #[Perimonitor][e] opendb: x#";
        // The level character is copied as given, with no check against a known set.
        QTest::newRow("other level stays") << 'x' << "t" << "10:15:00 14.12.2026 #[Perimonitor][x] t#";
        QTest::newRow("cyrillic") << 'w' << "Поток прерван" << "10:15:00 14.12.2026 #[Perimonitor][w] Поток прерван#";
        // A driver's text that ends in line breaks is one entry all the same.
        QTest::newRow("line feed at the end") << 'e' << "FATAL: refused\n" << "10:15:00 14.12.2026 #[Perimonitor][e] FATAL: refused#";
        // Only trailing breaks are dropped; the blanks and tabs in row "blanks at the end stay"
        // survive because no break follows them.
        QTest::newRow("line ends at the end") << 'e' << "x\r\n\n\r\n" << "10:15:00 14.12.2026 #[Perimonitor][e] x#";
        QTest::newRow("only a line end") << 'e' << "\n" << "10:15:00 14.12.2026 #[Perimonitor][e] #";
        QTest::newRow("blanks at the end stay") << 'i' << "t \t" << "10:15:00 14.12.2026 #[Perimonitor][i] t \t#";
        // clang-format on
    }
    void lineFormat()
    {
        QFETCH(char, level);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime t(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::LocalTime);
        QCOMPARE(logLine(t, "Perimonitor", level, text), expected);
        // 24-hour hours, two-digit fields.
        const QDateTime evening(QDate(2026, 1, 2), QTime(21, 5, 7), Qt::LocalTime);
        // A 21-hour time and one-digit day, month and seconds check a 24-hour clock and
        // zero-padded two-digit fields.
        QVERIFY(logLine(evening, "P", 'i', "").startsWith("21:05:07 02.01.2026 #[P][i] "));
    }

    // Breaks inside a text: each run of them, with the blanks and tabs after it, is one blank.
    void entryIsOneLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("entry");
        // clang-format off
        QTest::newRow("psqlODBC's refused connection")
            << "Could not connect to the server;\nconnection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n"
            << "Could not connect to the server; connection to server at \"127.0.0.1\", port 1 failed: Connection refused Is the server running on that host and accepting TCP/IP connections?";
        QTest::newRow("line feed") << "a;\nb\n" << "a; b";
        QTest::newRow("carriage return and line feed") << "a\r\nb" << "a b";
        QTest::newRow("carriage return alone") << "a\rb" << "a b";
        QTest::newRow("a run of breaks") << "a\n\n\r\n\nb" << "a b";
        QTest::newRow("blanks and tabs after a break") << "a\n \t \tb" << "a b";
        QTest::newRow("a blank line with blanks in it") << "a\n  \n\tb" << "a b";
        QTest::newRow("blanks before a break stay") << "a \t\nb" << "a \t b";
        // A leading break still becomes one blank, since only a break run at the end is dropped.
        QTest::newRow("break at the start") << "\n\tb" << " b";
        // The tab and blank after the final break belong to that run, so the whole tail vanishes.
        QTest::newRow("break and blanks at the end") << "a\n\t " << "a";
        QTest::newRow("tabs without a break stay") << "a\tb  c" << "a\tb  c";
        QTest::newRow("a statement of several lines") << "select a,\n       b\r\n  from statis" << "select a, b from statis";
        QTest::newRow("cyrillic") << "Ошибка:\n\tстрока" << "Ошибка: строка";
        // An empty text stays empty and still makes a valid entry with nothing between the level
        // tag and the closing #.
        QTest::newRow("empty") << "" << "";
        // clang-format on
    }
    void entryIsOneLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, entry);
        QCOMPARE(logEntryText(text), entry);
        const QDateTime t(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::LocalTime);
        // logLine applies the same folding, so each expected entry sits between the fixed prefix
        // and the closing #.
        QCOMPARE(logLine(t, "Perimonitor", 'e', text),
                 "10:15:00 14.12.2026 #[Perimonitor][e] " + entry + "#");
    }

    // A size-limited log fed with texts that hold breaks, batch after batch: each trimming drops
    // whole entries, so the file never begins with a piece of one that lacks its time.
    void trimmingKeepsWholeEntries()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Perimonitor.log");
        const QStringList texts = {
            "opendb: Couldn't connect to database \"pg\" (connection \"zrdbase\"). Error message: [unixODBC]"
            "Could not connect to the server;\nconnection to server at \"127.0.0.1\", port 1 failed: "
            "Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?\n",
            "select sta,chan\r\n  from statis\r\n",
            "Поток обращения к БД\n\n\tне завершился",
            "short",
        };
        // [^\r\n]* between the level tag and the closing # rejects any line that is a leftover
        // fragment or still holds a break.
        const QRegularExpression entry(
            "^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} #\\[Perimonitor\\]\\[e\\] [^\\r\\n]*#$");
        int time = 0;
        for (int batch = 0; batch < 60; ++batch) {
            QStringList pending;
            // Batches hold 1, 2, 3, 1, 2, 3 ... entries, and the offset batch + i cycles through
            // all four texts in varying orders.
            for (int i = 0; i <= batch % 3; ++i) {
                const QDateTime t =
                    QDateTime(QDate(2026, 12, 14), QTime(0, 0), Qt::LocalTime).addSecs(++time);
                pending << logLine(t, "Perimonitor", 'e', texts.at((batch + i) % texts.size()));
            }
            QCOMPARE(writeLogBatch(path, true, 1, pending, cp1251), QString());
            const QByteArray bytes = readBytes(path);
            QVERIFY(bytes.endsWith('\n'));
            // The final line feed is dropped before splitting, so a blank line inside the file
            // would appear as an empty piece and fail the pattern.
            const QList<QByteArray> lines = bytes.left(bytes.size() - 1).split('\n');
            for (const QByteArray &line : lines)
                QVERIFY2(entry.match(cp1251->toUnicode(line)).hasMatch(),
                         qPrintable(QString("batch %1: %2").arg(batch).arg(cp1251->toUnicode(line))));
        }
    }

    void batching()
    {
        // The flush threshold lies between 256 and 257: up to 256 the pending lines are not
        // flushed at once.
        QVERIFY(!logFlushAtOnce(1));
        QVERIFY(!logFlushAtOnce(256));
        QVERIFY(logFlushAtOnce(257));
        QVERIFY(logFlushAtOnce(1000));
    }

    void appendsInCp1251()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("журнал.log");
        QCOMPARE(writeLogBatch(path, true, 300, {"первая", "second"}, cp1251), QString());
        // With trimming off the third line is just appended after the first two.
        QCOMPARE(writeLogBatch(path, false, 1, {"третья"}, cp1251), QString());
        QByteArray expected = cp1251->fromUnicode(QString("первая\nsecond\nтретья\n"));
        QCOMPARE(readBytes(path), expected);
        // The file's name itself is not in the code page.
        QVERIFY(QFile::exists(dir.path() + "/журнал.log"));
        // No copy is left beside the log after a successful write.
        QVERIFY(!QFile::exists(logCopyPath(path)));
    }

    void trimsWholeOldestLines_data()
    {
        QTest::addColumn<int>("oldSize");
        QTest::addColumn<int>("limitKB");
        QTest::addColumn<int>("pendingCount");
        // clang-format off
        QTest::newRow("5 KB into 1 KB") << 5 * 1024 << 1 << 3;
        QTest::newRow("far above") << 1024 * 1024 << 2 << 10;
        // oldLines(1024) gives at least 1024 bytes, so even one new line passes the 1 KB limit.
        QTest::newRow("just above") << 1024 << 1 << 1;
        // clang-format on
    }
    void trimsWholeOldestLines()
    {
        QFETCH(int, oldSize);
        QFETCH(int, limitKB);
        QFETCH(int, pendingCount);
        QTemporaryDir dir;
        const QString path = dir.filePath("Perimonitor.log");
        const QByteArray old = oldLines(oldSize);
        writeBytes(path, old);
        QStringList pending;
        for (int i = 0; i < pendingCount; ++i)
            pending << QString("новая строка %1").arg(i);
        QCOMPARE(writeLogBatch(path, true, limitKB, pending, cp1251), QString());

        const QByteArray after = readBytes(path);
        QByteArray batch;
        for (const QString &l : pending)
            batch += cp1251->fromUnicode(l) + '\n';
        // The whole batch is written intact, in order, at the end of the file.
        QVERIFY(after.endsWith(batch));
        const QByteArray kept = after.left(after.size() - batch.size());
        // The kept part is the newest whole lines of the old log.
        QVERIFY(old.endsWith(kept));
        // The byte just before the kept part must be a line feed, so trimming cut only at line
        // starts.
        QVERIFY(kept.isEmpty() || old.at(old.size() - kept.size() - 1) == '\n');
        QVERIFY(kept.isEmpty() || kept.startsWith("old "));
        qint64 pendingChars = 0;
        for (const QString &l : pending)
            pendingChars += l.size() + 1;
        const qint64 limit = qint64(limitKB) * 1024;
        QVERIFY(kept.size() + pendingChars <= limit);
        // As many lines as fit were kept: one more old line would not have fitted.
        const int previousStart = old.lastIndexOf('\n', old.size() - kept.size() - 2) + 1;
        const qint64 oneMore = old.size() - previousStart;
        // Keeping the next older line as well would exceed the limit, so no more could have been
        // kept.
        QVERIFY(oneMore + pendingChars > limit);
        QVERIFY(!QFile::exists(logCopyPath(path)));
    }

    void batchAboveLimitStandsAlone()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.log");
        writeBytes(path, oldLines(3000));
        QStringList pending;
        for (int i = 0; i < 40; ++i)
            pending << QString(40, QChar('z'));
        // Forty lines of 41 bytes each come to 1640 bytes, over the 1 KB limit: every old line
        // goes, but the batch itself is written whole, not cut.
        QCOMPARE(writeLogBatch(path, true, 1, pending, cp1251), QString());
        QCOMPARE(readBytes(path), cp1251->fromUnicode(pending.join('\n') + '\n'));
    }

    void noTrimWithoutLimit()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.log");
        const QByteArray old = oldLines(5000);
        writeBytes(path, old);
        // Trimming is off, so the 1 KB limit is ignored and the 5000-byte log only grows.
        QCOMPARE(writeLogBatch(path, false, 1, {"x"}, cp1251), QString());
        QCOMPARE(readBytes(path), old + "x\n");
    }

    void lastLineWithoutLineEnd()
    {
        // A last line without its line feed counts as one whole line.
        QTemporaryDir dir;
        const QString path = dir.filePath("a.log");
        writeBytes(path, QByteArray(2000, 'a'));
        QCOMPARE(writeLogBatch(path, true, 1, {"b"}, cp1251), QString());
        // The 2000-byte line has no line feed; it still counts as one line and is dropped whole
        // with the new line.
        QCOMPARE(readBytes(path), QByteArray("b\n"));
    }

    void unusablePaths_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("empty") << "empty";
        QTest::newRow("directory") << "directory";
        QTest::newRow("below a file") << "below a file";
        QTest::newRow("missing directory") << "missing directory";
        // /dev/full accepts the open, but every write to it fails.
        QTest::newRow("device that takes nothing") << "full";
        // clang-format on
    }
    void unusablePaths()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString path;
        if (kind == "directory") {
            path = dir.filePath("sub");
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "below a file") {
            writeBytes(dir.filePath("plain"), "x");
            path = dir.filePath("plain/a.log");
        } else if (kind == "missing directory") {
            path = dir.filePath("no/such/a.log");
        } else if (kind == "full") {
            if (!QFile::exists("/dev/full"))
                QSKIP("no /dev/full here");
            path = "/dev/full";
        }
        // Trimming is off here, so the copy is never involved, and each of the five paths yields
        // the same message.
        QCOMPARE(writeLogBatch(path, false, 300, {"line"}, cp1251), QString::fromUtf8(logOpenFailed));
    }

    void copyCannotBeMade()
    {
        // The copy's place is taken by a directory: the log stays whole, the batch is not written.
        QTemporaryDir dir;
        const QString path = dir.filePath("a.log");
        const QByteArray old = oldLines(5000);
        writeBytes(path, old);
        // A directory at the copy's path stops the copy from opening, and trimming needs that copy
        // before the log is touched.
        QVERIFY(QDir().mkdir(logCopyPath(path)));
        QCOMPARE(writeLogBatch(path, true, 1, {"new"}, cp1251), QString::fromUtf8(logCopyOpenFailed));
        QCOMPARE(readBytes(path), old);
        // Once the way is clear, the same batch goes in.
        QVERIFY(QDir().rmdir(logCopyPath(path)));
        QCOMPARE(writeLogBatch(path, true, 1, {"new"}, cp1251), QString());
        // The kept old lines end in a line feed, so the new line starts right after one.
        QVERIFY(readBytes(path).endsWith("\nnew\n"));
    }

    void messagesAreTheSix()
    {
        const QStringList all = {QString::fromUtf8(logOpenFailed),    QString::fromUtf8(logCopyOpenFailed),
                                 QString::fromUtf8(logReopenFailed2), QString::fromUtf8(logCopyWriteFailed),
                                 QString::fromUtf8(logReplaceFailed), QString::fromUtf8(logReopenFailed3)};
        // These are the exact texts of the six messages that writeLogBatch can return.
        QCOMPARE(all, QStringList(
                          {"Не удалось открыть файл журнала", "Не удалось открыть копию файла журнала",
                           "Не удалось открыть файл журнала [2]", "Ошибка при записи в копию файла журнала",
                           "Не удалось удалить файл журнала", "Не удалось открыть файл журнала [3]"}));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
