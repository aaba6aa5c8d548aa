/*
 * Tests checkConfigFile, which sorts the file at a path into a state with a cause and a UTF-8
 * flag, and configWriteFailureCause, which says why a save failed. The data-driven states test
 * puts given bytes or a special node at the ini path: a dangling link, a link to /dev/zero, a
 * FIFO, a link to a FIFO, or a folder. It then compares what the check reports and confirms that a
 * regular file's bytes stay unchanged. Permission cases run the call in a child as an ordinary
 * user through runAsOrdinaryUser, and skip when that child answers "unreachable". init clears
 * every name a row may leave, so rows do not see one another's files.
 */
#include <QtTest>
#include <QTextCodec>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "appglobals.h"
#include "configfile.h"
#include "configfile_p.h"
#include "ordinaryuser.h"

// The configuration file on disk: which files are read as settings, and the causes said when
// one cannot be read or written. Its save is tst_configsave's.
class TestConfigFile : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString ini() const { return dir.filePath("Perimonitor.ini"); }
    // Returns false on a failed open or a short write, so a row never runs against a partly
    // written file.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }
    // Writes each QChar as one hand-made UTF-16 unit, with no mark; rows add a mark themselves.
    // For example, 'a' (0x0061) gives 61 00 little-endian and 00 61 big-endian.
    static QByteArray utf16(const QString &text, bool bigEndian)
    {
        QByteArray bytes;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    }

private slots:
    // fileCodec is the program-wide codec, set once for every test here.
    void initTestCase() { fileCodec = QTextCodec::codecForName("windows-1251"); }
    void init()
    {
        QFile::remove(ini());
        QFile::remove(dir.filePath("pipe"));
        // Only the folder row leaves a folder at the ini path, and QFile::remove cannot remove it.
        QDir(ini()).removeRecursively();
        // Rows open the folder to 0755 or 0777; this gives it back owner-only rights before the
        // next row.
        QFile::setPermissions(dir.path(), mode(0700));
    }

    void states_data()
    {
        // The Cyrillic letters give bytes above 127, which differ between the windows-1251 and
        // UTF-8 forms.
        const QString text = QStringLiteral("[database]\r\nuser=оператор\r\n[global]\r\nautoupd=7\r\n");
        const QByteArray cp1251 = QTextCodec::codecForName("windows-1251")->fromUnicode(text);
        const QByteArray plain = "[global]\r\nautoupd=7\r\n";
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("utf8");
        // clang-format off
        QTest::newRow("windows-1251 text") << "file" << cp1251 << int(ConfigFileState::Readable) << false;
        QTest::newRow("windows-1251 with Ё and «»")
            << "file" << QTextCodec::codecForName("windows-1251")->fromUnicode(QStringLiteral("[global]\r\nhtmlfile=Ёлка «Ж».htm\r\n"))
            << int(ConfigFileState::Readable) << false;
        QTest::newRow("empty file") << "file" << QByteArray() << int(ConfigFileState::Readable) << false;
        QTest::newRow("UTF-8 text without a mark") << "file" << text.toUtf8() << int(ConfigFileState::Readable) << true;
        QTest::newRow("no byte above 127") << "file" << plain << int(ConfigFileState::Readable) << false;
        // The fill makes the content 65535 bytes long before the two-byte letter, so the letter's
        // first byte is at offset 65535 and its second at 65536, one on each side of a 64 KiB
        // boundary.
        QTest::newRow("UTF-8, a letter cut between two pieces")
            << "file" << plain + QByteArray(64 * 1024 - plain.size() - 1, 'a') + QStringLiteral("ё\r\n").toUtf8()
            << int(ConfigFileState::Readable) << true;
        // Windows-1251 text that is valid UTF-8 too, read as characters windows-1251 lacks.
        QTest::newRow("windows-1251 valid as UTF-8: Ві")
            << "file" << QTextCodec::codecForName("windows-1251")->fromUnicode(QStringLiteral("[global]\r\nhtmlfile=Ві.htm\r\n"))
            << int(ConfigFileState::Readable) << false;
        QTest::newRow("windows-1251 valid as UTF-8: ВЁ, Я»")
            << "file" << QTextCodec::codecForName("windows-1251")->fromUnicode(QStringLiteral("[database]\r\nodbc=ВЁ\r\nuser=Я»\r\n"))
            << int(ConfigFileState::Readable) << false;
        QTest::newRow("UTF-8 of a character windows-1251 lacks")
            << "file" << QStringLiteral("[global]\r\nhtmlfile=отчёт中.htm\r\n").toUtf8() << int(ConfigFileState::Readable) << false;
        // A lone lead byte at the end makes the content invalid UTF-8, so utf8 stays false.
        QTest::newRow("UTF-8 cut short at the end") << "file" << text.toUtf8() + "\xD1" << int(ConfigFileState::Readable) << false;
        // The 70 KiB of 'a' put the single windows-1251 byte well past the first 64 KiB, so a look
        // at the start alone would see only valid UTF-8.
        QTest::newRow("UTF-8, then a windows-1251 letter")
            << "file" << text.toUtf8() + QByteArray(70 * 1024, 'a') + "\xE0\r\n" << int(ConfigFileState::Readable) << false;
        QTest::newRow("UTF-16, little-endian mark") << "file" << "\xFF\xFE" + utf16(text, false) << int(ConfigFileState::NotText) << false;
        QTest::newRow("UTF-16, big-endian mark") << "file" << "\xFE\xFF" + utf16(text, true) << int(ConfigFileState::NotText) << false;
        QTest::newRow("UTF-16 without a mark") << "file" << utf16(text, false) << int(ConfigFileState::NotText) << false;
        QTest::newRow("only the mark") << "file" << QByteArray("\xFF\xFE") << int(ConfigFileState::NotText) << false;
        // A single NUL anywhere is enough to make the file NotText.
        QTest::newRow("one NUL at the end") << "file" << cp1251 + QByteArray(1, '\0') << int(ConfigFileState::NotText) << false;
        // The NUL is at offset 200 KiB, so the check must look past the start to find it.
        QTest::newRow("NUL past the first piece")
            << "file" << QByteArray(200 * 1024, 'a') + QByteArray(1, '\0') << int(ConfigFileState::NotText) << false;
        QTest::newRow("missing") << "none" << QByteArray() << int(ConfigFileState::Missing) << false;
        QTest::newRow("link to nothing") << "dangling" << QByteArray() << int(ConfigFileState::Missing) << false;
        QTest::newRow("UTF-8 with its mark") << "file" << "\xEF\xBB\xBF" + text.toUtf8() << int(ConfigFileState::Readable) << true;
        // A UTF-8 mark alone, with no text after it, still counts as readable UTF-8.
        QTest::newRow("only the UTF-8 mark") << "file" << QByteArray("\xEF\xBB\xBF") << int(ConfigFileState::Readable) << true;
        // /dev/zero never ends, so the check must refuse it by its kind rather than by reading it.
        QTest::newRow("link to zeros without end") << "zeros" << QByteArray() << int(ConfigFileState::Unreadable) << false;
        QTest::newRow("FIFO") << "fifo" << QByteArray() << int(ConfigFileState::Unreadable) << false;
        QTest::newRow("link to a FIFO") << "fifo link" << QByteArray() << int(ConfigFileState::Unreadable) << false;
        QTest::newRow("folder") << "folder" << QByteArray() << int(ConfigFileState::Unreadable) << false;
        // clang-format on
    }
    void states()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(bool, utf8);
        // The "none" kind and the FIFO kinds make nothing here; the FIFO kinds are handled below.
        if (kind == "file")
            QVERIFY(write(ini(), bytes));
        else if (kind == "dangling")
            QVERIFY(QFile::link(dir.filePath("gone/Perimonitor.ini"), ini()));
        else if (kind == "zeros")
            QVERIFY(QFile::link("/dev/zero", ini()));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(ini()));
        // For "fifo" the FIFO is the ini path itself; for "fifo link" it is at "pipe", with a link
        // at the ini path.
        const QString fifo = kind == "fifo" ? ini() : dir.filePath("pipe");
        if (kind.startsWith("fifo")) {
            QFile::remove(fifo);
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
            if (kind == "fifo link")
                QVERIFY(QFile::link(fifo, ini()));
        }
        // A reader that waits for a FIFO's writer gets one after a while (an end of file at
        // once), so that such a check ends and fails rather than hangs.
        std::thread writer([&] {
            // This loop runs only for FIFO rows, at most 20 tries 100 ms apart. A non-blocking
            // open for writing fails while no reader holds the FIFO, so it succeeds only once the
            // check has opened it. Closing at once gives that reader an end of file.
            for (int i = 0; kind.startsWith("fifo") && i < 20; ++i) {
                const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    ::close(fd);
                    break;
                }
                usleep(100 * 1000);
            }
        });
        const QByteArray before = kind == "file" ? bytes : QByteArray();
        const ConfigFileCheck check = checkConfigFile(ini());
        // The join comes before any QCOMPARE: a failed one returns early, and destroying a
        // joinable std::thread calls std::terminate.
        writer.join();
        QCOMPARE(int(check.state), state);
        // A cause is given exactly when the state is Unreadable.
        QCOMPARE(check.cause.isEmpty(), state != int(ConfigFileState::Unreadable));
        QCOMPARE(check.utf8, utf8);
        if (kind == "folder")
            QCOMPARE(check.cause, QStringLiteral("на месте файла папка"));
        if (kind == "zeros")
            QCOMPARE(check.cause, QStringLiteral("это не обычный файл (устройство)"));
        if (kind.startsWith("fifo"))
            QCOMPARE(check.cause, QStringLiteral("это не обычный файл (именованный канал)"));
        // The check must leave a regular file's bytes unchanged.
        if (kind == "file") {
            QFile f(ini());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), before);
        }
    }

    // What run gives as an ordinary user: for root a file of mode 000 is still readable and every
    // folder writable.
    static QByteArray asOrdinaryUser(const QString &folder, const std::function<QByteArray()> &run)
    {
        return runAsOrdinaryUser(folder, run, 20000);
    }
    // Maps only the owner and other digits of an octal mode to Qt flags, and drops the group
    // digit. For example, 0755 gives owner read, write and execute, plus ReadOther and ExeOther.
    static QFileDevice::Permissions mode(int bits)
    {
        QFileDevice::Permissions p;
        const QFileDevice::Permission owner[] = {QFileDevice::ReadOwner, QFileDevice::WriteOwner,
                                                 QFileDevice::ExeOwner};
        const QFileDevice::Permission other[] = {QFileDevice::ReadOther, QFileDevice::WriteOther,
                                                 QFileDevice::ExeOther};
        for (int i = 0; i < 3; ++i) {
            if (bits & (0400 >> i))
                p |= owner[i];
            if (bits & (04 >> i))
                p |= other[i];
        }
        return p;
    }

    // A file its reader may not open: the cause is the system's.
    void noRightToRead()
    {
        QVERIFY(write(ini(), "[global]\nautoupd=7\n"));
        QVERIFY(QFile::setPermissions(ini(), mode(0)));
        // 0755 lets the ordinary user enter the folder but not read the file of mode 000.
        QVERIFY(QFile::setPermissions(dir.path(), mode(0755)));
        const QByteArray seen = asOrdinaryUser(dir.path(), [this] {
            const ConfigFileCheck check = checkConfigFile(ini());
            return QByteArray::number(int(check.state)) + ':' + check.cause.toUtf8();
        });
        // The owner's rights come back before the checks below, since those may return early.
        QFile::setPermissions(ini(), mode(0600));
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QCOMPARE(seen, QByteArray::number(int(ConfigFileState::Unreadable)) + ":Permission denied");
    }

    // A save that fails on a file the user may write in a folder the user may not: the settings
    // class makes its lock file there. And on a file the user may not write.
    void noRightToWrite_data()
    {
        QTest::addColumn<int>("fileMode");
        QTest::addColumn<QString>("cause");
        // clang-format off
        QTest::newRow("folder not writable") << 0666 << "нет права на запись в папку ";
        QTest::newRow("file not writable") << 0644 << "Permission denied";
        // clang-format on
    }
    void noRightToWrite()
    {
        QFETCH(int, fileMode);
        QFETCH(QString, cause);
        // A cause that ends with a space gets the folder's native path appended, to match the text
        // the call gives.
        if (cause.endsWith(' '))
            cause += QDir::toNativeSeparators(dir.path());
        QVERIFY(write(ini(), "[global]\nautoupd=7\n"));
        QVERIFY(QFile::setPermissions(ini(), mode(fileMode)));
        QVERIFY(QFile::setPermissions(dir.path(), mode(0755)));
        const QByteArray seen = asOrdinaryUser(dir.path(),
                                               [this] { return configWriteFailureCause(ini()).toUtf8(); });
        QFile::setPermissions(ini(), mode(0600));
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QCOMPARE(QString::fromUtf8(seen), cause);
    }

    // Why a save failed, as far as the file shows it; a probe that could write leaves nothing.
    void writeFailureCause()
    {
        QVERIFY(QDir().mkdir(ini()));
        QCOMPARE(configWriteFailureCause(ini()), QStringLiteral("на месте файла папка"));
        QVERIFY(QDir(ini()).removeRecursively());
        QVERIFY(QFile::link(dir.filePath("gone/Perimonitor.ini"), ini()));
        QCOMPARE(configWriteFailureCause(ini()), QStringLiteral("No such file or directory"));
        QVERIFY(QFile::remove(ini()));
        // With nothing at the path, no cause can be named, and the probe must not leave a file
        // behind.
        QCOMPARE(configWriteFailureCause(ini()), QStringLiteral("неизвестная ошибка"));
        QVERIFY(!QFileInfo::exists(ini()));
        QVERIFY(write(ini(), "[global]\nautoupd=7\n"));
        // A file that can be written gives no cause, and its bytes stay as they were.
        QCOMPARE(configWriteFailureCause(ini()), QStringLiteral("неизвестная ошибка"));
        QFile f(ini());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("[global]\nautoupd=7\n"));
    }

    // A FIFO put in the file's place after the check looked at it and before it opens it: the
    // open does not wait for a writer, and the FIFO is refused. A child process, killed when it
    // hangs, makes the check.
    void fifoSwappedInBeforeTheOpen()
    {
        QVERIFY(write(ini(), "[global]\nautoupd=7\n"));
        // 0777 lets the ordinary user's hook remove the file and make a FIFO in its place.
        QVERIFY(QFile::setPermissions(dir.path(), mode(0777)));
        const QByteArray seen = runAsOrdinaryUser(
            dir.path(),
            [this] {
                // The hook runs at the open with the path; the FIFO is made only when the removal
                // succeeded.
                configOpenHook = [](const QString &path) {
                    if (QFile::remove(path))
                        mkfifo(QFile::encodeName(path).constData(), 0600);
                };
                const ConfigFileCheck check = checkConfigFile(ini());
                // The hook is cleared once the one check it was meant for is done.
                configOpenHook = nullptr;
                return QByteArray::number(int(check.state)) + ':' + check.cause.toUtf8();
            },
            5000);
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QCOMPARE(QString::fromUtf8(seen), QString::number(int(ConfigFileState::Unreadable))
                                              + QStringLiteral(":это не обычный файл (именованный канал)"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
