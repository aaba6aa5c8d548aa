#include <QtTest>
#include <QLockFile>
#include <QSettings>
#include <QTextCodec>
#include <functional>

#include <csignal>
#include <fcntl.h>
#include <random>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "appglobals.h"
#include "configsave.h"
#include "configsave_p.h"
#include "reportfiles.h"
#include "ordinaryuser.h"
#include "programdir.h"

// One save of the configuration file: the settings class writes the file itself, in the turn
// that the file's lock gives, and a save either puts the whole new file in place or says why it
// did not and leaves the old one.
class TestConfigSave : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;

    QString ini() const { return dir.filePath("Perimonitor.ini"); }
    QString lock() const { return ini() + ".lock"; }
    static QString native(const QString &path) { return QDir::toNativeSeparators(path); }
    static bool setMode(const QString &path, mode_t mode)
    {
        return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }
    static QStringList entries(const QString &folder)
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }
    static QTextCodec *cp1251() { return QTextCodec::codecForName("windows-1251"); }
    // A settings file of many keys, in windows-1251, of about 6 KiB.
    static QByteArray manyKeys(const QString &password = QString())
    {
        QString text = QStringLiteral("[database]\r\nodbc=archive\r\nuser=оператор\r\npassword=") + password
                       + QStringLiteral("\r\n[global]\r\n");
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("key%1=значение %1\r\n").arg(i);
        return cp1251()->fromUnicode(text);
    }

    // What a save of autoupd gives in a child process as an ordinary user (killed when it gives
    // no answer within 10 s), after before ran there: the warning of write(), after "|" the
    // milliseconds that it took.
    QByteArray saveAsOrdinaryUser(int autoupd, const std::function<void()> &before = {})
    {
        return runAsOrdinaryUser(
            dir.path(),
            [this, autoupd, before] {
                if (before)
                    before();
                QElapsedTimer clock;
                clock.start();
                ConfigSave save(ini(), ConfigFileState::Readable);
                const QString warning = save.write({{"global/autoupd", autoupd}});
                return warning.toUtf8() + '|' + QByteArray::number(clock.elapsed());
            },
            10000);
    }
    static QString warningOf(const QByteArray &seen)
    {
        return QString::fromUtf8(seen.left(seen.lastIndexOf('|')));
    }
    static int tookMs(const QByteArray &seen) { return seen.mid(seen.lastIndexOf('|') + 1).toInt(); }
    // The lock of a process that has ended, left behind; returns that process's id, 0 if none.
    pid_t leaveStaleLock() const
    {
        const pid_t holder = fork();
        if (holder == 0) {
            QLockFile left(lock());
            _exit(left.lock() ? 0 : 1); // no unlock: the lock stays behind
        }
        int status = 0;
        if (waitpid(holder, &status, 0) != holder || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return 0;
        return QFileInfo::exists(lock()) ? holder : 0;
    }

    // The second name under which a save of process pid keeps the old file.
    QString keptName(qint64 pid, const QString &machine = ReportFiles::thisMachine()) const
    {
        return QStringLiteral("Perimonitor.ini.%1-%2.kept").arg(machine).arg(pid);
    }
    // The id of a process that has ended.
    static pid_t endedProcess()
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }
    // A save of values in a child process (as an ordinary user, when asked), with hook as the
    // save's steps come; what it said,
    // after "|" the file's bytes as they stand then, after another "|" the names beside it.
    QByteArray saveInChild(const ConfigValues &values, const QString &folder, const QString &file,
                           const std::function<void(ConfigSaveStep)> &hook,
                           const std::function<void()> &before = {}, bool ordinaryUser = false)
    {
        const auto save = [=]() -> QByteArray {
            ::signal(SIGXFSZ, SIG_IGN);
            if (before)
                before();
            configSaveHook = [hook](ConfigSaveStep step, const QString &) { hook(step); };
            ConfigSave save(file, ConfigFileState::Readable);
            const QString warning = save.write(values);
            configSaveHook = nullptr;
            return warning.toUtf8() + '|' + readFileBytes(file).toBase64() + '|'
                   + entries(folder).join(',').toUtf8();
        };
        return ordinaryUser ? runAsOrdinaryUser(folder, save, 20000) : runInChild(save, 20000);
    }
    // A file size limit from now on in this process; the hard limit stays, so that it can be
    // lifted again.
    static void limitFileSize(rlim_t bytes)
    {
        rlimit size{};
        ::getrlimit(RLIMIT_FSIZE, &size);
        size.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &size);
    }
    // A settings file of n keys in windows-1251.
    static QByteArray keysFile(int n)
    {
        QString text = QStringLiteral("[database]\r\nuser=оператор\r\n[global]\r\nautoupd=7\r\n");
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("key%1=значение %1\r\n").arg(i);
        return cp1251()->fromUnicode(text);
    }

private slots:
    void initTestCase() { fileCodec = cp1251(); }
    void init()
    {
        QVERIFY(setMode(dir.path(), 0700));
        for (const QFileInfo &entry :
             QDir(dir.path())
                 .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
            if (entry.isDir() && !entry.isSymLink()) {
                setMode(entry.filePath(), 0700);
                QVERIFY(QDir(entry.filePath()).removeRecursively());
            } else {
                QVERIFY(QFile::remove(entry.filePath()));
            }
        }
    }

    // A lock that is not a regular file is refused without being opened (a FIFO there would hold
    // the save for ever), and soon; so is one at any helper name that the lock class would open
    // to remove a stale lock. The file stays as it was, and so does the lock's place.
    void lockNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        // clang-format off
        QTest::newRow("a FIFO") << "fifo" << ": это не обычный файл (именованный канал)";
        QTest::newRow("a folder") << "folder" << ": на месте файла папка";
        QTest::newRow("a link to a FIFO") << "link" << ": это не обычный файл (символьная ссылка)";
        QTest::newRow("a stale lock, a FIFO at the name of its removal") << "rmlock fifo" << ": это не обычный файл (именованный канал)";
        QTest::newRow("a stale lock and its removal's, a FIFO at the next name") << "rmlock rmlock fifo" << ": это не обычный файл (именованный канал)";
        // clang-format on
    }
    void lockNotAFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        const QByteArray bytes = "[global]\nautoupd=7\n";
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(setMode(ini(), 0666));
        QVERIFY(setMode(dir.path(), 0777));
        QString place = lock();
        if (kind.startsWith("rmlock")) {
            QVERIFY(leaveStaleLock());
            QVERIFY(setMode(lock(), 0666));
            place += ".rmlock";
            if (kind.startsWith("rmlock rmlock")) {
                // The removal's own lock, left by the same process that has ended.
                QVERIFY(QFile::copy(lock(), place));
                QVERIFY(setMode(place, 0666));
                place += ".rmlock";
            }
        }
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(place));
        } else {
            const QString fifo = kind == "link" ? dir.filePath("pipe") : place;
            QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
            if (kind == "link")
                QVERIFY(QFile::link(fifo, place));
        }
        const QByteArray seen = saveAsOrdinaryUser(9);
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY2(seen.contains('|'), seen.constData()); // "timed out": the save hung
        QCOMPARE(warningOf(seen),
                 "Файл настроек не записан: " + native(ini()) + ": блокировка " + native(place) + cause);
        QVERIFY2(tookMs(seen) < 1000, seen.constData());
        QCOMPARE(readFileBytes(ini()), bytes);
        QVERIFY(QFileInfo(place).isDir() == (kind == "folder"));
        QVERIFY(QFileInfo::exists(place));
    }

    // A lock left by a process that has ended, in a folder the user may not write (so that it
    // cannot be removed): the save gives up after its wait, says why, and leaves the file as it
    // was.
    void staleLockInFolderNotWritable()
    {
        const QByteArray bytes = "[global]\nautoupd=7\n";
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(setMode(ini(), 0666));
        const pid_t holder = leaveStaleLock();
        QVERIFY(holder > 0);
        QVERIFY(setMode(dir.path(), 0555));
        const QByteArray seen = saveAsOrdinaryUser(9);
        QVERIFY(setMode(dir.path(), 0700));
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY2(seen.contains('|'), seen.constData()); // "timed out": the save hung
        QCOMPARE(warningOf(seen), "Файл настроек не записан: " + native(ini()) + ": блокировка "
                                      + native(lock()) + " осталась от завершённого процесса "
                                      + QString::number(holder) + " и не может быть удалена");
        QVERIFY2(tookMs(seen) >= configLockWaitMs - 200 && tookMs(seen) < configLockWaitMs + 2000,
                 seen.constData());
        QCOMPARE(readFileBytes(ini()), bytes);
        QVERIFY(QFileInfo::exists(lock()));
    }

    // The lock of another copy of the program that is alive: held past the wait, the save gives
    // up and names the holder; given back within the wait, the save takes its turn and writes.
    void liveLockOfAnotherProcess_data()
    {
        QTest::addColumn<int>("holdMs");
        // clang-format off
        QTest::newRow("held past the wait") << 60000;
        QTest::newRow("given back within the wait") << 1000;
        // clang-format on
    }
    void liveLockOfAnotherProcess()
    {
        QFETCH(int, holdMs);
        const QByteArray bytes = "[global]\nautoupd=7\n";
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(setMode(ini(), 0666));
        QVERIFY(setMode(dir.path(), 0777));
        int ready[2];
        QCOMPARE(pipe(ready), 0);
        const pid_t holder = fork();
        if (holder == 0) {
            ::close(ready[0]);
            QLockFile held(lock());
            const bool locked = held.lock();
            const ssize_t said = ::write(ready[1], locked ? "1" : "0", 1);
            (void)said;
            QThread::msleep(ulong(holdMs));
            held.unlock();
            _exit(0);
        }
        ::close(ready[1]);
        char answer = 0;
        QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(answer, '1');
        const QByteArray seen = saveAsOrdinaryUser(9);
        ::kill(holder, SIGKILL);
        waitpid(holder, nullptr, 0);
        QFile::remove(lock());
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY2(seen.contains('|'), seen.constData()); // "timed out": the save hung
        const int took = tookMs(seen);
        if (holdMs > configLockWaitMs) {
            QCOMPARE(warningOf(seen), "Файл настроек не записан: " + native(ini()) + ": блокировка "
                                          + native(lock()) + " занята процессом " + QString::number(holder)
                                          + " дольше " + QString::number(configLockWaitMs / 1000) + " с");
            QVERIFY2(took >= configLockWaitMs - 200 && took < configLockWaitMs + 2000, seen.constData());
            QCOMPARE(readFileBytes(ini()), bytes);
        } else {
            QCOMPARE(warningOf(seen), QString());
            QVERIFY2(took >= holdMs - 200 && took < configLockWaitMs, seen.constData());
            QCOMPARE(readFileBytes(ini()), QByteArray("[global]\nautoupd=9\n"));
        }
    }

    // A save writes the bytes the settings class writes in place, into the file itself (through
    // a link, into its target, as that class does), with the file's permissions, and leaves
    // nothing beside it: no lock, no copy. A file it makes has the mode of any new file.
    void saveWritesAsTheSettingsClass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("link");
        const QByteArray cp1251Text = cp1251()->fromUnicode(QStringLiteral(
            "; a note\r\n[database]\r\nuser=оператор\r\n[global]\r\nautoupd=7\r\nlogsize=20\r\n"
            "[other]\r\nkey=a, b\r\n"));
        // clang-format off
        QTest::newRow("a file") << cp1251Text << false;
        QTest::newRow("no file") << QByteArray() << false;
        QTest::newRow("through a link") << cp1251Text << true;
        // clang-format on
    }
    void saveWritesAsTheSettingsClass()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, link);
        QTemporaryDir other;
        const QString reference = other.filePath("Perimonitor.ini");
        const QString target = other.filePath("target.ini");
        if (!bytes.isEmpty()) {
            QVERIFY(writeFileBytes(reference, bytes));
            QVERIFY(writeFileBytes(link ? target : ini(), bytes));
            QVERIFY(setMode(link ? target : ini(), 0604));
            if (link)
                QVERIFY(QFile::link(target, ini()));
        }
        const ConfigValues values{{"global/autoupd", 30},
                                  {"global/logfile", QStringLiteral("журнал.log")},
                                  {"window/winwidth", 640}};
        {
            QSettings s(reference, QSettings::IniFormat);
            s.setIniCodec(fileCodec);
            for (const auto &value : values)
                s.setValue(value.first, value.second);
        }
        ConfigSave save(ini(), bytes.isEmpty() ? ConfigFileState::Missing : ConfigFileState::Readable);
        QCOMPARE(save.refusal(), QString());
        const mode_t umaskBefore = ::umask(027);
        const QString warning = save.write(values);
        ::umask(umaskBefore);
        QCOMPARE(warning, QString());
        const QString written = link ? target : ini();
        QCOMPARE(readFileBytes(written), readFileBytes(reference));
        QVERIFY(QFileInfo(ini()).isSymLink() == link);
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(written).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), bytes.isEmpty() ? 0640 : 0604);
        QCOMPARE(entries(dir.path()), QStringList{"Perimonitor.ini"});
        if (link)
            QCOMPARE(entries(other.path()), QStringList({"Perimonitor.ini", "target.ini"}));
    }

    // A save for which there is no room (a full disk, a quota, a file size limit, here the
    // last) says so and leaves the old file whole, with nothing beside it; one for which there
    // is room writes. The settings class alone would put a file cut short in the old one's place
    // and say that it was written.
    void noRoomForTheNewFile_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("cause");
        // clang-format off
        QTest::newRow("a limit below the file's size") << 4096 << "File too large";
        QTest::newRow("room enough") << 1024 * 1024 << "";
        // clang-format on
    }
    void noRoomForTheNewFile()
    {
        QFETCH(int, limit);
        QFETCH(QString, cause);
        const QByteArray bytes = manyKeys();
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(bytes.size() > 4096);
        QVERIFY(setMode(ini(), 0666));
        QVERIFY(setMode(dir.path(), 0777));
        const QByteArray seen = saveAsOrdinaryUser(9, [limit] {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit size{rlim_t(limit), rlim_t(limit)};
            ::setrlimit(RLIMIT_FSIZE, &size);
        });
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY2(seen.contains('|'), seen.constData());
        QCOMPARE(entries(dir.path()), QStringList{"Perimonitor.ini"});
        if (cause.isEmpty()) {
            QCOMPARE(warningOf(seen), QString());
            QSettings back(ini(), QSettings::IniFormat);
            back.setIniCodec(fileCodec);
            QCOMPARE(back.value("global/autoupd").toInt(), 9);
            QCOMPARE(back.value("global/key299").toString(), QStringLiteral("значение 299"));
            return;
        }
        QCOMPARE(warningOf(seen), "Файл настроек не записан: " + native(ini()) + ": " + cause);
        QCOMPARE(readFileBytes(ini()), bytes);
    }

    // Nothing of the file goes to the temporary folder: a save works whatever TMPDIR is (a
    // folder that is missing, one the user may not write, a file), and leaves nothing there.
    void temporaryFolderNotUsed_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a missing folder") << "missing";
        QTest::newRow("a folder the user may not write") << "read-only";
        QTest::newRow("a file") << "file";
        // clang-format on
    }
    void temporaryFolderNotUsed()
    {
        QFETCH(QString, kind);
        QTemporaryDir outside;
        QVERIFY(setMode(outside.path(), 0755));
        const QString tmp = outside.filePath("tmp");
        if (kind == "folder" || kind == "read-only") {
            QVERIFY(QDir().mkdir(tmp));
            QVERIFY(setMode(tmp, kind == "folder" ? 0777 : 0555));
        } else if (kind == "file") {
            QVERIFY(writeFileBytes(tmp, "x"));
        }
        const QByteArray bytes = manyKeys(QStringLiteral("old-plain-password"));
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(setMode(ini(), 0666));
        QVERIFY(setMode(dir.path(), 0777));
        const QByteArray seen = saveAsOrdinaryUser(9, [tmp] { qputenv("TMPDIR", QFile::encodeName(tmp)); });
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QCOMPARE(warningOf(seen), QString());
        QSettings back(ini(), QSettings::IniFormat);
        back.setIniCodec(fileCodec);
        QCOMPARE(back.value("global/autoupd").toInt(), 9);
        QCOMPARE(back.value("database/password").toString(), QStringLiteral("old-plain-password"));
        QCOMPARE(entries(dir.path()), QStringList{"Perimonitor.ini"});
        if (kind == "folder" || kind == "read-only")
            QCOMPARE(entries(tmp), QStringList());
        QCOMPARE(entries(outside.path()), kind == "missing" ? QStringList() : QStringList{"tmp"});
    }

    // A save killed at any moment leaves the old file or the new one, whole, and nothing of it
    // in the temporary folder; beside the file stand at most the lock's files (a later save
    // removes a stale lock) and, should the kill fall between the two steps of the settings
    // class's rename, the new file whole under the name it was written at.
    void killedSaveLeavesAWholeFile()
    {
        QTemporaryDir tmp;
        const QString password = QStringLiteral("old-plain-password");
        const auto saveOf = [this](int n) {
            ConfigSave save(ini(), ConfigFileState::Readable);
            return save.write(
                {{"global/autoupd", n}, {"global/logfile", QStringLiteral("журнал%1.log").arg(n)}});
        };
        QVERIFY(writeFileBytes(ini(), manyKeys(password)));
        QCOMPARE(saveOf(2), QString());
        const QByteArray two = readFileBytes(ini());
        QCOMPARE(saveOf(1), QString());
        const QByteArray one = readFileBytes(ini());
        QVERIFY(one != two && one.contains(password.toUtf8()));

        std::mt19937 random(20261217);
        int leftBeside = 0;
        int keptLeft = 0;
        QSet<QString> killed; // the second names the savers killed so far may have left
        for (int round = 0; round < 24; ++round) {
            int ready[2];
            QCOMPARE(pipe(ready), 0);
            const pid_t saver = fork();
            if (saver == 0) {
                ::close(ready[0]);
                qputenv("TMPDIR", QFile::encodeName(tmp.path()));
                const ssize_t said = ::write(ready[1], "1", 1);
                (void)said;
                for (int n = 0;; ++n)
                    saveOf(1 + n % 2);
            }
            ::close(ready[1]);
            char answer = 0;
            QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
            ::close(ready[0]);
            QThread::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
            ::kill(saver, SIGKILL);
            waitpid(saver, nullptr, 0);
            killed.insert(keptName(saver));

            const QByteArray now = readFileBytes(ini());
            QVERIFY2(now == one || now == two,
                     qPrintable(QString("round %1: %2 bytes").arg(round).arg(now.size())));
            QCOMPARE(entries(tmp.path()), QStringList());
            for (const QString &name : entries(dir.path())) {
                if (name == "Perimonitor.ini")
                    continue;
                static const QRegularExpression lockNames("^Perimonitor\\.ini\\.lock(\\.rmlock)*$");
                if (lockNames.match(name).hasMatch()) {
                    // The lock and the helper locks of a stale lock's removal. One whose holder
                    // cannot be read (killed before it wrote its id) holds every save for the lock
                    // class's 30 s: let them pass.
                    const QByteArray path = QFile::encodeName(dir.filePath(name));
                    const timeval before[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
                    QCOMPARE(::utimes(path.constData(), before), 0);
                    continue;
                }
                const QByteArray beside = readFileBytes(dir.filePath(name));
                QVERIFY2(beside == one || beside == two, qPrintable(name));
                if (killed.contains(name)) {
                    // The old file's second name: the next save puts it right.
                    ++keptLeft;
                    continue;
                }
                QVERIFY2(name.startsWith("Perimonitor.ini.") && name.size() == 22, qPrintable(name));
                QVERIFY(QFile::remove(dir.filePath(name)));
                ++leftBeside;
            }
        }
        qInfo("the new file left under its written name in %d of 24 kills, an old file's second name "
              "seen %d times",
              leftBeside, keptLeft);
        QCOMPARE(saveOf(1), QString());
        QCOMPARE(readFileBytes(ini()), one);
        for (const QString &name : entries(dir.path()))
            QVERIFY2(!name.endsWith(".kept"), qPrintable(name));
    }

    // What the file is, is decided again once the save's turn has come: another copy of the
    // program may have saved it meanwhile (always in windows-1251), or an editor in UTF-8. The
    // save reads it in its codec of then, keeps every value it does not write, and refuses
    // nothing that fits windows-1251.
    void fileChangedBeforeTheTurn_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QString text = QStringLiteral(
            "[database]\r\nuser=оператор\r\n[global]\r\nhtmlfile=отчёт.htm\r\n");
        QTextCodec *const utf16 = QTextCodec::codecForName("UTF-16LE");
        // clang-format off
        QTest::newRow("UTF-8, then saved by another copy") << text.toUtf8() << cp1251()->fromUnicode(text);
        QTest::newRow("windows-1251, then saved as UTF-8") << cp1251()->fromUnicode(text) << "\xEF\xBB\xBF" + text.toUtf8();
        QTest::newRow("windows-1251, then saved as UTF-16") << cp1251()->fromUnicode(text) << "\xFF\xFE" + utf16->fromUnicode(text);
        // clang-format on
    }
    void fileChangedBeforeTheTurn()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QVERIFY(writeFileBytes(ini(), before));
        ConfigSave save(ini(), ConfigFileState::Readable);
        QCOMPARE(save.fileText(SettingKey::User), QStringLiteral("оператор"));
        QThread::msleep(20); // another modification time
        QVERIFY(writeFileBytes(ini(), after));
        if (after.startsWith("\xFF\xFE")) {
            // Not text to keep: never written over.
            QCOMPARE(save.write({{"global/autoupd", 9}}),
                     configSessionOnlyText(ini(), ConfigKeptReason::NotText));
            QCOMPARE(readFileBytes(ini()), after);
            return;
        }
        QCOMPARE(save.write({{"global/autoupd", 9}}), QString());
        const QByteArray bytes = readFileBytes(ini());
        QVERIFY2(bytes.contains("user=" + cp1251()->fromUnicode(QStringLiteral("оператор")) + "\n"),
                 bytes.constData());
        QVERIFY(bytes.contains("htmlfile=" + cp1251()->fromUnicode(QStringLiteral("отчёт.htm")) + "\n"));
        QVERIFY(bytes.contains("autoupd=9\n"));
    }

    // A new file that the settings class cut short (a disk that fills, a file size limit reached,
    // while it writes: a check made before cannot see it) is never left in the old one's place:
    // the save reads the new file back, puts the old file back and says why, with the system's
    // cause where it still holds. The settings class alone put an empty or cut file in place and
    // said it was written. Nothing is left beside the file.
    void newFileCutShort_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("cause");
        // clang-format off
        QTest::newRow("an ini of 1.5 KiB, a limit from the write on") << 60 << "limit" << "File too large";
        QTest::newRow("an ini past the write buffer") << 900 << "limit" << "File too large";
        QTest::newRow("the limit lifted before the read back") << 60 << "lifted" << "новый файл записан не полностью";
        QTest::newRow("no file before") << 0 << "limit" << "File too large";
        QTest::newRow("through a link, into its target") << 60 << "link" << "File too large";
        QTest::newRow("a file system that fills during the write") << 200 << "full" << "No space left on device";
        // clang-format on
    }
    void newFileCutShort()
    {
        QFETCH(int, keys);
        QFETCH(QString, kind);
        QFETCH(QString, cause);
        QString folder = dir.path();
        QString file = ini();
        QString target = ini();
        std::function<void()> before;
        const QByteArray bytes = keys > 0 ? keysFile(keys) : QByteArray();
        if (kind == "link") {
            QVERIFY(QDir().mkdir(dir.filePath("elsewhere")));
            target = dir.filePath("elsewhere/settings.ini");
            QVERIFY(QFile::link(target, file));
        } else if (kind == "full") {
            if (geteuid() != 0)
                QSKIP("a file system of its own needs root");
            // A small file system of the child's own, gone with it.
            folder = dir.filePath("fs");
            QVERIFY(QDir().mkdir(folder));
            file = target = folder + "/Perimonitor.ini";
            before = [folder, file, bytes] {
                if (::unshare(CLONE_NEWNS) != 0
                    || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                    || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=256k") != 0)
                    _exit(3);
                if (!writeFileBytes(file, bytes))
                    _exit(4);
            };
        }
        if (kind != "full" && keys > 0)
            QVERIFY(writeFileBytes(target, bytes));
        const QString filler = folder + "/filler";
        // With no file before, the new one is to be longer than the lock file.
        const ConfigValues values{{"global/autoupd", 9},
                                  {"global/htmlfile", QString(keys > 0 ? 8 : 800, 'x')}};
        const QByteArray seen = saveInChild(
            values, folder, file,
            [kind, target, filler](ConfigSaveStep step) {
                if (step == ConfigSaveStep::Writing && kind == "full") {
                    // Another writer takes all but the page of the save's lock, which the settings
                    // class's lock takes again: no room is left for the new file.
                    const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0600);
                    const QByteArray block(4096, 'x');
                    off_t size = 0;
                    while (::write(fd, block.constData(), size_t(block.size())) == block.size())
                        size += block.size();
                    if (::ftruncate(fd, size) != 0)
                        _exit(5);
                    ::close(fd);
                } else if (step == ConfigSaveStep::Writing) {
                    limitFileSize(QFileInfo(target).size() > 0 ? QFileInfo(target).size() / 2 : 200);
                } else if (step == ConfigSaveStep::Written && kind == "lifted") {
                    limitFileSize(RLIM_INFINITY);
                }
            },
            before);
        QVERIFY2(seen.count('|') == 2, seen.constData());
        const QList<QByteArray> parts = seen.split('|');
        QCOMPARE(QString::fromUtf8(parts[0]), "Файл настроек не записан: " + native(file) + ": " + cause);
        QCOMPARE(QByteArray::fromBase64(parts[1]), bytes);
        QStringList beside = QString::fromUtf8(parts[2]).split(',', Qt::SkipEmptyParts);
        beside.removeAll("filler");
        QCOMPARE(beside, kind == "link" ? QStringList({"elsewhere", "Perimonitor.ini"})
                         : keys > 0     ? QStringList{"Perimonitor.ini"}
                                        : QStringList());
        if (kind == "link") {
            QVERIFY(QFileInfo(file).isSymLink());
            QCOMPARE(readFileBytes(target), bytes);
            QCOMPARE(entries(dir.filePath("elsewhere")), QStringList{"settings.ini"});
        }
    }

    // Once the new file is read back cut short: a whole file that another copy has put in place
    // meanwhile stays; where the file system gives no hard link (here one refused for a set-ID
    // file of another user) the old file was kept as a copy with its own permissions, and goes
    // back; when the old file cannot be put back, the save says that the cut file stands and
    // where the old one is.
    void afterACutFile_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("another copy's whole file since") << "another copy";
        QTest::newRow("no hard link, the old file copied") << "copy";
        QTest::newRow("the old file not put back") << "stuck";
        // clang-format on
    }
    void afterACutFile()
    {
        QFETCH(QString, kind);
        const QString folder = dir.filePath("own");
        QVERIFY(QDir().mkdir(folder));
        QVERIFY(setMode(dir.path(), 0755));
        QVERIFY(setMode(folder, 0777));
        const QString file = folder + "/Perimonitor.ini";
        const QByteArray old = keysFile(60);
        const QByteArray other = old + "other=1\r\n";
        QVERIFY(writeFileBytes(file, old));
        const bool ordinaryUser = kind != "another copy";
        if (kind == "copy") {
            if (readFileBytes("/proc/sys/fs/protected_hardlinks").trimmed() != "1")
                QSKIP("the system gives hard links of any file");
            QVERIFY(setMode(file, 04666));
        } else if (kind == "stuck") {
            const QByteArray name = QFile::encodeName(folder);
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
            QCOMPARE(::chown(QFile::encodeName(file).constData(), 65534, 65534), 0);
        }
        const QByteArray seen = saveInChild(
            {{"global/autoupd", 9}}, folder, file,
            [kind, file, folder, other](ConfigSaveStep step) {
                if (step == ConfigSaveStep::Writing)
                    limitFileSize(QFileInfo(file).size() / 2);
                if (step == ConfigSaveStep::Written && kind == "stuck")
                    ::chmod(QFile::encodeName(folder).constData(), 0555);
                if (step == ConfigSaveStep::Cut && kind == "another copy") {
                    limitFileSize(RLIM_INFINITY);
                    const QString next = folder + "/next";
                    if (!writeFileBytes(next, other) || !QFile::rename(file, folder + "/gone")
                        || !QFile::rename(next, file) || !QFile::remove(folder + "/gone"))
                        _exit(6);
                }
            },
            {}, ordinaryUser);
        QVERIFY(setMode(folder, 0777));
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY2(seen.count('|') == 2, seen.constData());
        const QList<QByteArray> parts = seen.split('|');
        const QString warning = QString::fromUtf8(parts[0]);
        const QByteArray standing = QByteArray::fromBase64(parts[1]);
        const QStringList beside = QString::fromUtf8(parts[2]).split(',', Qt::SkipEmptyParts);
        const QString notWritten = "Файл настроек не записан: " + native(file) + ": ";
        if (kind == "stuck") {
            // The second name of the child that saved: the one name beside the file.
            QCOMPARE(beside.size(), 2);
            const QString keptFile = beside.filter(".kept").value(0);
            QVERIFY2(
                QRegularExpression("^Perimonitor\\.ini\\." + ReportFiles::thisMachine() + "-[0-9]+\\.kept$")
                    .match(keptFile)
                    .hasMatch(),
                qPrintable(keptFile));
            QCOMPARE(warning, notWritten
                                  + "новый файл записан не полностью; на месте файла остался неполный новый "
                                    "файл, прежний сохранён как "
                                  + native(folder + '/' + keptFile));
            QCOMPARE(standing.size(), old.size() / 2); // cut at the limit
            QCOMPARE(readFileBytes(folder + '/' + keptFile), old);
            return;
        }
        QCOMPARE(warning, notWritten + "File too large");
        QCOMPARE(standing, kind == "copy" ? old : other);
        QCOMPARE(beside, QStringList{"Perimonitor.ini"});
        if (kind == "copy") {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
            QCOMPARE(int(st.st_mode & 07777), 0666);
        }
    }

    // What a save killed before it showed its new file whole leaves, the old file under a second
    // name, is put right by the next save in the lock's turn once the killed process has ended:
    // the name dropped when the file that stands is whole or is the old file itself, the old
    // file put back when the file is cut short. A second name of a process that still runs or of
    // another machine, and any other name beside the file, stay.
    void killedSaveLeftItsOldFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stays");
        // clang-format off
        QTest::newRow("killed before the rename") << "same file" << false;
        QTest::newRow("killed with the new file empty") << "empty" << false;
        QTest::newRow("killed with the new file cut in a line") << "cut" << false;
        QTest::newRow("killed with the new file whole") << "whole" << false;
        QTest::newRow("a process that still runs") << "running" << true;
        QTest::newRow("another machine") << "machine" << true;
        // clang-format on
    }
    void killedSaveLeftItsOldFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stays);
        const QByteArray old = keysFile(20);
        QByteArray now = old;
        if (kind == "empty")
            now.clear();
        else if (kind == "cut")
            now = old.left(old.size() - 5);
        else if (kind == "whole")
            now = old + "newkey=1\r\n";
        const qint64 pid = kind == "running" ? qint64(getpid()) : qint64(endedProcess());
        const QString kept = dir.filePath(
            keptName(pid, kind == "machine" ? "00000000" : ReportFiles::thisMachine()));
        QVERIFY(writeFileBytes(kept, old));
        if (kind == "same file")
            QVERIFY(::link(QFile::encodeName(kept).constData(), QFile::encodeName(ini()).constData()) == 0);
        else
            QVERIFY(writeFileBytes(ini(), now));
        const QStringList usersOwn{"Perimonitor.ini.backup", "Perimonitor.ini.kept", keptName(pid) + ".old"};
        for (const QString &name : usersOwn)
            QVERIFY(writeFileBytes(dir.filePath(name), "mine"));

        const QByteArray seen = saveInChild({{"global/autoupd", 9}}, dir.path(), ini(),
                                            [](ConfigSaveStep) {});
        QVERIFY2(seen.count('|') == 2, seen.constData());
        QCOMPARE(seen.left(seen.indexOf('|')), QByteArray());
        QSettings back(ini(), QSettings::IniFormat);
        back.setIniCodec(fileCodec);
        QCOMPARE(back.value("global/autoupd").toInt(), 9);
        // Cut short and left, the file would lack the last key or its value's end.
        QCOMPARE(back.value("global/key19").toString(), QStringLiteral("значение 19"));
        QCOMPARE(back.contains("global/newkey"), kind == "whole");
        QCOMPARE(QFileInfo::exists(kept), stays);
        if (stays)
            QCOMPARE(readFileBytes(kept), old);
        for (const QString &name : usersOwn)
            QCOMPARE(readFileBytes(dir.filePath(name)), QByteArray("mine"));
    }

    // A lock left empty (its holder killed before it wrote its id) holds every save for the lock
    // class's stale time; the save that gives up says so.
    void emptyLockNamesNoHolder()
    {
        const QByteArray bytes = "[global]\nautoupd=7\n";
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(writeFileBytes(lock(), QByteArray()));
        ConfigSave save(ini(), ConfigFileState::Readable);
        QCOMPARE(save.write({{"global/autoupd", 9}}),
                 "Файл настроек не записан: " + native(ini()) + ": блокировка " + native(lock())
                     + " не получена за 3 с: в ней не назван владелец; она считается устаревшей через 30 с "
                       "после своего времени");
        QCOMPARE(readFileBytes(ini()), bytes);
    }

    // What the save decides from the file it read (the fit of every kept key) holds only when it
    // could read it: a file whose right to read was taken away after the look, and given back
    // before the write, is not written over with a key the save never saw; the save says why.
    void unreadableInTheTurn()
    {
        const QByteArray bytes = "[database]\r\nuser=\\x4e2d\\x6587\r\n[global]\r\nautoupd=7\r\n";
        QVERIFY(writeFileBytes(ini(), bytes));
        QVERIFY(setMode(dir.path(), 0777));
        // The ordinary user's own file, whose mode that user may change.
        QCOMPARE(::chown(QFile::encodeName(ini()).constData(), 65534, 65534), 0);
        const QString file = ini();
        const QByteArray seen = runAsOrdinaryUser(
            dir.path(),
            [file] {
                configSaveHook = [](ConfigSaveStep step, const QString &written) {
                    if (step == ConfigSaveStep::Looked || step == ConfigSaveStep::Writing)
                        ::chmod(QFile::encodeName(written).constData(),
                                step == ConfigSaveStep::Looked ? 0222 : 0644);
                };
                ConfigSave save(file, ConfigFileState::Readable);
                return save.write({{"global/autoupd", 9}}).toUtf8();
            },
            10000);
        if (seen == "unreachable")
            QSKIP("the ordinary user cannot reach the temporary folder");
        QVERIFY(setMode(ini(), 0644));
        QCOMPARE(QString::fromUtf8(seen),
                 "Файл настроек не записан: " + native(ini()) + ": Permission denied");
        QCOMPARE(readFileBytes(ini()), bytes);
    }

    // A save refused for what the file was at start reads every key as its default: the values
    // the file holds now were never the session's.
    void refusedSaveReadsDefaults()
    {
        QVERIFY(
            writeFileBytes(ini(), cp1251()->fromUnicode(QStringLiteral("[database]\r\nuser=оператор\r\n"))));
        ConfigSave missing(dir.filePath("none.ini"), ConfigFileState::Missing);
        ConfigSave save(ini(), ConfigFileState::NotText);
        QVERIFY(!save.refusal().isEmpty());
        QCOMPARE(save.fileText(SettingKey::User), missing.fileText(SettingKey::User));
        QVERIFY(save.fileText(SettingKey::User) != QStringLiteral("оператор"));
    }

    // Every key of the new file is checked to fit windows-1251, whatever the file's kind: the
    // settings class's escapes bring any character into a windows-1251 file, and a lone
    // surrogate passes the codec's own check but does not come back. A byte array is written
    // as escaped ASCII and never stands in the way.
    void keptKeysFitWhateverTheKind_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("unfit");
        // clang-format off
        QTest::newRow("escapes in a windows-1251 file") << QByteArray("[database]\r\nuser=\\x4e2d\\x6587\r\n") << "database/user";
        QTest::newRow("a lone surrogate") << QByteArray("[database]\r\nuser=a\\xd800\r\n") << "database/user";
        QTest::newRow("a byte array in a UTF-8 file") << QByteArray("\xEF\xBB\xBF[database]\r\nkey=@ByteArray(\\xe9)\r\nuser=") + QStringLiteral("оператор").toUtf8() + "\r\n" << "";
        QTest::newRow("a byte array in a windows-1251 file") << QByteArray("[database]\r\nkey=@ByteArray(\\xe9\\0)\r\n") << "";
        // clang-format on
    }
    void keptKeysFitWhateverTheKind()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, unfit);
        QVERIFY(writeFileBytes(ini(), bytes));
        ConfigSave save(ini(), ConfigFileState::Readable);
        const QString warning = save.write({{"global/autoupd", 9}});
        if (!unfit.isEmpty()) {
            QCOMPARE(warning, configSessionOnlyText(ini(), ConfigKeptReason::NotEncodable, unfit));
            QCOMPARE(readFileBytes(ini()), bytes);
            return;
        }
        QCOMPARE(warning, QString());
        const QByteArray written = readFileBytes(ini());
        QVERIFY2(written.contains("key=@ByteArray(\\xe9"), written.constData());
        QVERIFY(written.contains("autoupd=9\n"));
    }
};

QTEST_GUILESS_MAIN(TestConfigSave)
#include "tst_configsave.moc"
