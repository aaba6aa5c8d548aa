/*
 * Tests the main window's log, each case with a fresh program directory: ProgramDir writes the
 * ini, a Mainu is built, text goes in through logg, and the test reads the list widget,
 * pendingLog, logTimer and the file on disk. Lines wait in pendingLog until one of these happens:
 * logTimer's 3000 ms interval ends, the queue reaches its 257th line, flushLog or mtimeout2 is
 * called, or the window is destroyed. Most tests stop logTimer before calling mtimeout2, so the
 * write happens exactly when they ask. The file is compared in windows-1251 bytes. The PostgreSQL
 * cases need PM_PG_PORT and the ODBC environment made in initTestCase.
 */
#include <QtTest>
#include <QFileDialog>
#include <QTextCodec>
#include <arpa/inet.h>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "logfile.h"
#include "mainfixture.h"
#include "mainu.h"
#include "odbcenv.h"
#include "ui_mainu.h"

// The main window's log: the list entries, the batching of the file and the failures that
// keep lines waiting.
class TestMainLog : public QObject
{
    Q_OBJECT
    QTemporaryDir odbcDir;
    std::unique_ptr<OdbcTestEnv> env; // the data sources of the refresh that fails on the server

    // Splits on '\n' and counts the pieces that contain part anywhere in them; a trailing newline
    // adds one empty last piece, which a non-empty part never matches.
    static int lineCount(const QByteArray &bytes, const QByteArray &part)
    {
        int n = 0;
        for (const QByteArray &line : bytes.split('\n'))
            if (line.contains(part))
                ++n;
        return n;
    }

private slots:
    void initTestCase()
    {
        startTestProgram(odbcDir);
        env.reset(new OdbcTestEnv);
        // A failure here ends the whole run and reports env's own error text.
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
    }
    void cleanupTestCase() { env.reset(); }

    void startAndCloseReachTheFile()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        {
            // The inner scope destroys the window before the file is read, so the closing line is
            // written by the destructor and not by the timer.
            std::unique_ptr<Mainu> w(new Mainu);
            // The start line waits for the timer.
            QVERIFY(w->logTimer->isActive());
            // At least the start line is still queued and not yet on disk.
            QVERIFY(w->pendingLog.size() >= 1);
        }
        const QByteArray log = readFileBytes(pd.path("Perimonitor.log"));
        // Time, then the date as dd.mm.yyyy, then "#[Perimonitor][i] text#"; MultilineOption lets
        // ^ and $ match at each line of the file.
        QRegularExpression start(
            "^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} #\\[Perimonitor\\]\\[i\\] Perimonitor started#$",
            QRegularExpression::MultilineOption);
        QVERIFY2(start.match(QString::fromLatin1(log)).hasMatch(), log.constData());
        // Exactly once each: the flush at destruction writes the start line without repeating it.
        QCOMPARE(lineCount(log, "Perimonitor started#"), 1);
        QCOMPARE(lineCount(log, "[i] Perimonitor closed#"), 1);
        QVERIFY(log.endsWith("Perimonitor closed#\n"));
    }

    void listEntries_data()
    {
        // Only 'e' and 'w' get a colour and bold; any other level, known like 'i' or not like 'x',
        // keeps the list's defaults.
        QTest::addColumn<char>("level");
        QTest::addColumn<bool>("coloured");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("bold");
        // clang-format off
        QTest::newRow("error") << 'e' << true << QColor(Qt::red) << true;
        QTest::newRow("warning") << 'w' << true << QColor(Qt::darkYellow) << true;
        QTest::newRow("information") << 'i' << false << QColor() << false;
        QTest::newRow("other") << 'x' << false << QColor() << false;
        // clang-format on
    }
    void listEntries()
    {
        QFETCH(char, level);
        QFETCH(bool, coloured);
        QFETCH(QColor, colour);
        QFETCH(bool, bold);
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        std::unique_ptr<Mainu> w(new Mainu);
        // Cyrillic text checks that the entry keeps non-Latin characters as given.
        w->logg("запись журнала", level);
        // The newest entry is the last row of the list.
        QListWidgetItem *item = w->ui->log->item(w->ui->log->count() - 1);
        QVERIFY(
            item->text().endsWith(QString(" #[Perimonitor][%1] запись журнала#").arg(QLatin1Char(level))));
        // For uncoloured levels the foreground role stays unset rather than set to some default
        // colour.
        QCOMPARE(item->data(Qt::ForegroundRole).isValid(), coloured);
        if (coloured)
            QCOMPARE(item->foreground().color(), colour);
        // 75 and 50 are Qt 5's QFont::Bold and QFont::Normal weights.
        QCOMPARE(item->font().weight(), bold ? 75 : 50);
    }

    // psqlODBC's texts end in a line break; the entry keeps its closing '#' on its own line,
    // in the list and in the file.
    void driverTextIsOneEntry()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QString error;
        const QString db = env->createPostgresDatabase("mainlog", &error);
        QVERIFY2(!db.isEmpty(), qPrintable(error));
        QVERIFY(env->addPostgresDsn("pm_mainlog", db));
        ProgramDir pd;
        // The password gets "-wrong" appended so the server refuses the login with its
        // authentication error.
        QVERIFY(pd.writeIni(
            "period=2\nperiodunit=2\n",
            ("user=" + OdbcTestEnv::pgUser() + "\npassword=" + OdbcTestEnv::pgPassword() + "-wrong\n")
                .toUtf8(),
            "pm_mainlog"));
        std::unique_ptr<Mainu> w(new Mainu);
        // Waits up to 30 s for the refresh started by the constructor to end in the worker.
        QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy, 30000);
        QVERIFY(w->dbError);
        QVERIFY2(w->errorText.endsWith('\n'), qPrintable(w->errorText)); // the driver's own text
        const QString refusal = "password authentication failed for user \"" + OdbcTestEnv::pgUser() + "\"";
        // Collects every list entry that carries the refusal text; QTRY_COMPARE polls it until
        // exactly one shows up.
        const auto refusalEntries = [&] {
            QStringList found;
            for (int i = 0; i < w->ui->log->count(); ++i)
                if (w->ui->log->item(i)->text().contains(refusal))
                    found << w->ui->log->item(i)->text();
            return found;
        };
        QTRY_COMPARE(refusalEntries().size(), 1);
        const QString entry = refusalEntries().at(0);
        // The entry ends with refusal followed directly by '#', so the driver's trailing newline
        // was dropped before the closing mark.
        QVERIFY2(entry.endsWith(refusal + "#"), qPrintable(entry));
        QVERIFY(entry.contains("#[Perimonitor][e] opendb: Couldn't connect to database \"pm_mainlog\""));
        w->logTimer->stop();
        // With the timer stopped, mtimeout2 writes the queue at once instead of after the
        // interval.
        w->mtimeout2();
        QVERIFY(w->pendingLog.isEmpty());
        const QByteArray bytes = readFileBytes(pd.path("Perimonitor.log"));
        QCOMPARE(lineCount(bytes, refusal.toUtf8() + "#"), 1);
        // No line of the file is a lone '#', neither in the middle nor at the start.
        QVERIFY2(!bytes.contains("\n#\n") && !bytes.startsWith("#\n"), bytes.constData());
    }

    // psqlODBC's text for a refused connection breaks inside ("…Connection refused\n\tIs the
    // server running…"): in the list and the file it is one entry of one line, also when the
    // trimming of a size-limited log cuts through the entries; the error text keeps its breaks.
    void refusedConnectionIsOneLine()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        // A port that is bound but not listening refuses every connection, and no one else gets it.
        struct Socket
        {
            // Closes the descriptor when the scope ends, also when a QVERIFY returns early.
            int fd;
            ~Socket()
            {
                if (fd >= 0)
                    ::close(fd);
            }
        } closed{socket(AF_INET, SOCK_STREAM, 0)};
        QVERIFY(closed.fd >= 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // sin_port is left zero by the value-initialisation, so bind picks a free port, and
        // getsockname reads back which one; listen is never called, so connections to it are
        // refused.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        QVERIFY(bind(closed.fd, reinterpret_cast<sockaddr *>(&address), size) == 0);
        QVERIFY(getsockname(closed.fd, reinterpret_cast<sockaddr *>(&address), &size) == 0);
        const QString port = QString::number(ntohs(address.sin_port));
        QVERIFY(env->addDsn(
            "pm_refused", OdbcTestEnv::postgresDriverName(),
            {{"Servername", "127.0.0.1"}, {"Port", port}, {"Database", "archive"}, {"SSLmode", "disable"}}));

        ProgramDir pd;
        // A 1 KB limit with writing on forces trimming as the rounds add lines.
        QVERIFY(pd.writeIni("limitelog=true\nlogsize=1\nwritelog=true\n", "user=u\n", "pm_refused"));
        std::unique_ptr<Mainu> w(new Mainu);
        w->logTimer->stop();
        const QRegularExpression entry(
            "^\\d\\d:\\d\\d:\\d\\d \\d\\d\\.\\d\\d\\.\\d{4} #\\[Perimonitor\\]\\[[eiw]\\] [^\\r\\n]*#$");
        for (int round = 0; round < 12; ++round) {
            // Round 0 uses the refresh that the constructor starts; later rounds start one with
            // the button.
            if (round > 0)
                w->ui->updnow->click();
            QTRY_VERIFY_WITH_TIMEOUT(!w->thread->isRunning() && !w->thread->busy, 30000);
            QVERIFY(w->dbError);
            // The text as the driver gave it, for the status line, the report and the message window.
            QVERIFY2(w->errorText.contains("Connection refused\n\tIs the server running"),
                     qPrintable(w->errorText));
            QTRY_VERIFY(w->ui->log->count() > 0
                        && w->ui->log->item(w->ui->log->count() - 1)->text().contains("Connection refused"));
            const QString last = w->ui->log->item(w->ui->log->count() - 1)->text();
            QVERIFY2(entry.match(last).hasMatch(), qPrintable(last));
            // The driver's "\n\t" appears in the entry as a single space.
            QVERIFY2(last.contains("Connection refused Is the server running"), qPrintable(last));
            w->logg(QString("строка %1").arg(QString(round * 7, QChar('x'))), 'i');
            w->logTimer->stop();
            w->mtimeout2();
            QVERIFY(w->pendingLog.isEmpty());
            const QString file = pd.readText("Perimonitor.log");
            QVERIFY(file.endsWith("#\n"));
            // The final '\n' is dropped so split yields no empty last piece; every remaining line,
            // including the first after trimming, must be a whole entry.
            for (const QString &line : file.left(file.size() - 1).split('\n'))
                QVERIFY2(entry.match(line).hasMatch(),
                         qPrintable(QString("round %1: %2").arg(round).arg(line)));
        }
    }

    void batchOf256WaitsThe257thWrites()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        std::unique_ptr<Mainu> w(new Mainu);
        const QString log = pd.path("Perimonitor.log");
        // Writes the start line first, so the counts below see only this test's lines.
        w->flushLog(); // the start line out of the way
        QVERIFY(w->pendingLog.isEmpty());
        w->logTimer->stop();
        // logg restarts the stopped timer, as the check after the loop shows.
        for (int i = 1; i <= 256; ++i)
            w->logg(QString("строка %1").arg(i), 'i');
        QCOMPARE(w->pendingLog.size(), 256);
        QVERIFY(w->logTimer->isActive());
        QCOMPARE(w->logTimer->interval(), 3000);
        // The file is windows-1251, so the expected text is encoded before it is searched for.
        QVERIFY(
            !readFileBytes(log).contains(QTextCodec::codecForName("windows-1251")->fromUnicode("строка 1#")));
        // The 257th line writes the whole batch at once and stops the timer.
        w->logg("строка 257", 'i');
        QVERIFY(w->pendingLog.isEmpty());
        QVERIFY(!w->logTimer->isActive());
        const QByteArray bytes = readFileBytes(log);
        QTextCodec *cp = QTextCodec::codecForName("windows-1251");
        QCOMPARE(lineCount(bytes, cp->fromUnicode("] строка ")), 257);
        QVERIFY(bytes.endsWith(cp->fromUnicode("] строка 257#\n")));
    }

    void timerWritesTheBatch()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        std::unique_ptr<Mainu> w(new Mainu);
        w->logg("one", 'i');
        w->logg("two", 'w');
        QVERIFY(w->logTimer->isActive());
        // More than 2000 of the 3000 ms are left, so the timer was started recently and has not
        // run down.
        QVERIFY(w->logTimer->remainingTime() > 2000);
        // 6000 ms allows two intervals for the write.
        QTRY_VERIFY_WITH_TIMEOUT(w->pendingLog.isEmpty(), 6000);
        const QByteArray bytes = readFileBytes(pd.path("Perimonitor.log"));
        QCOMPARE(lineCount(bytes, "[i] one#"), 1);
        QCOMPARE(lineCount(bytes, "[w] two#"), 1);
    }

    void writelogOffQueuesNothing()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni("writelog=false\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            // With writelog off even the start line is not queued.
            QVERIFY(w->pendingLog.isEmpty());
            w->logg("not for the file", 'e');
            QVERIFY(w->pendingLog.isEmpty());
            QVERIFY(w->ui->log->item(w->ui->log->count() - 1)->text().contains("not for the file"));
        }
        // Not even the close creates the file.
        QVERIFY(!QFile::exists(pd.path("Perimonitor.log")));
    }

    void unusableLogKeepsLines_data()
    {
        // "empty" leaves the path empty, "directory" names an existing directory, and "not
        // writable" puts the file under a regular file.
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("empty") << "empty";
        QTest::newRow("directory") << "directory";
        QTest::newRow("not writable") << "not writable";
        // clang-format on
    }
    void unusableLogKeepsLines()
    {
        QFETCH(QString, kind);
        ProgramDir pd;
        QString path;
        if (kind == "directory") {
            path = pd.path("logdir");
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "not writable") {
            QVERIFY(writeFileBytes(pd.path("plain"), "x"));
            // "plain" is a file, so a path below it cannot be opened.
            path = pd.path("plain/Perimonitor.log");
        }
        QVERIFY(pd.writeIni("logfile=" + path.toUtf8() + "\n"));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->ui->logfile->text(), path);
        const int before = w->pendingLog.size();
        QVERIFY(before >= 1);
        w->logTimer->stop();
        w->mtimeout2();
        // A failed open keeps every waiting line, none dropped.
        QCOMPARE(w->pendingLog.size(), before);
        QListWidgetItem *item = w->ui->log->item(w->ui->log->count() - 1);
        // The failure shows in the list in dark yellow and bold, the same look as a 'w' entry.
        QCOMPARE(item->text(), QStringLiteral("Не удалось открыть файл журнала"));
        QCOMPARE(item->foreground().color(), QColor(Qt::darkYellow));
        QCOMPARE(item->font().weight(), 75);
        // Once the path works, every waiting line is written and the message is not.
        const QString good = pd.path("good.log");
        // The next write takes its path from this field.
        w->ui->logfile->setText(good);
        w->logg("after", 'i');
        w->mtimeout2();
        QVERIFY(w->pendingLog.isEmpty());
        const QByteArray bytes = readFileBytes(good);
        QCOMPARE(lineCount(bytes, "Perimonitor started#"), 1);
        QCOMPARE(lineCount(bytes, "[i] after#"), 1);
        // The failure message went only to the list; it was never queued for the file.
        QVERIFY(!QTextCodec::codecForName("windows-1251")->toUnicode(bytes).contains("Не удалось"));
    }

    void limitKeepsNewestLines()
    {
        // A 5 KB log with a 1 KB limit: the newest whole lines stay.
        ProgramDir pd;
        const QString log = pd.path("Perimonitor.log");
        QByteArray old;
        // Adds numbered lines until the file has at least 5120 bytes.
        for (int i = 0; old.size() < 5 * 1024; ++i)
            old += "12:00:00 01.01.2026 #[Perimonitor][i] old line " + QByteArray::number(i) + "#\n";
        QVERIFY(writeFileBytes(log, old));
        QVERIFY(pd.writeIni("limitelog=true\nlogsize=1\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            w->logTimer->stop();
            w->mtimeout2();
            QVERIFY(w->pendingLog.isEmpty());
            const QByteArray bytes = readFileBytes(log);
            QVERIFY(bytes.size() <= 1024);
            // The trimmed file begins at the start of an old line, never inside one.
            QVERIFY(bytes.startsWith("12:00:00 01.01.2026 #[Perimonitor][i] old line "));
            QVERIFY(bytes.contains("Perimonitor started#\n"));
            QByteArray keptOld;
            // Collects the leading old lines up to the first line that is not one.
            for (const QByteArray &line : bytes.split('\n')) {
                if (!line.contains("] old line "))
                    break;
                keptOld += line + '\n';
            }
            QVERIFY(!keptOld.isEmpty());
            // The kept old lines are the tail of the old file, so the newest ones stayed.
            QVERIFY(old.endsWith(keptOld));
        }
        // No copy at logCopyPath is left behind once the window is gone.
        QVERIFY(!QFile::exists(logCopyPath(log)));
    }

    void chooseLogFile()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        std::unique_ptr<Mainu> w(new Mainu);
        const QString chosen = pd.path("chosen.txt");
        QString caption, filter;
        // The zero-delay shot runs inside the dialog's modal event loop, since the slot below
        // blocks until the dialog closes.
        QTimer::singleShot(0, [&] {
            auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            caption = dlg->windowTitle();
            filter = dlg->selectedNameFilter();
            dlg->selectFile(chosen);
            static_cast<QDialog *>(dlg)->accept();
        });
        w->on_pushButton_7_clicked();
        QCOMPARE(caption, QStringLiteral("Выберите имя файла журнала"));
        QCOMPARE(filter, QStringLiteral("Текстовые файлы (*.txt)"));
        QCOMPARE(w->ui->logfile->text(), chosen);
        // Cancelled: the name stays.
        QTimer::singleShot(0, [] {
            if (auto *dlg = qobject_cast<QFileDialog *>(QApplication::activeModalWidget()))
                dlg->reject();
        });
        w->on_pushButton_7_clicked();
        QCOMPARE(w->ui->logfile->text(), chosen);
    }
};

QTEST_MAIN(TestMainLog)
#include "tst_mainlog.moc"
