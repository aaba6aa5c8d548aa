#include <QtTest>
#include <QProcess>
#include <QTextCodec>
#include <memory>
#include <sys/stat.h>

#include "mainfixture.h"
#include "mainu.h"
#include "passwordstore.h"
#include "passwordstore_p.h"
#include "settingskeys.h"
#include "tabpages.h"
#include "tsets.h"
#include "ui_mainu.h"

// The main window's configuration file: defaults, bad values, the code page, the page record
// and the password that never stands in the file.
class TestMainConfig : public QObject
{
    Q_OBJECT
    QTemporaryDir odbcDir;
    QTextCodec *cp1251 = nullptr;

    static QString iniValue(const QString &file, const QString &key)
    {
        // A fresh reader of the bytes on disk (two settings objects on one path share a cache).
        const QByteArray bytes = readFileBytes(file);
        for (const QByteArray &line : bytes.split('\n')) {
            const int eq = line.indexOf('=');
            if (eq > 0 && line.left(eq).trimmed() == key.toLatin1())
                return QString::fromLatin1(line.mid(eq + 1).trimmed());
        }
        return QStringLiteral("<missing>");
    }
    static QColor swatch(QWidget *w) { return w->palette().color(QPalette::Active, QPalette::Window); }
    // The store's key of a program directory's password; writeIni names "no-such-source".
    static QString keyOf(const QString &user = QStringLiteral("zrd"),
                         const QString &odbc = QStringLiteral("no-such-source"))
    {
        return databasePasswordKey(odbc, user);
    }
    // What the store holds under key: "<none>" for no entry, "<error>" when it cannot be read.
    static QString storedEntry(const QString &key)
    {
        QString back = "<none>";
        return readStoredPassword(key, back) == PasswordStoreStatus::Unavailable ? QString("<error>") : back;
    }
    // While it lives, a store call that names no time gives up at once when late is set: the
    // real store then answers after the wait.
    struct StoreLate
    {
        explicit StoreLate(bool late)
        {
            if (late)
                passwordStoreTimeoutMs = 0;
        }
        ~StoreLate() { passwordStoreTimeoutMs = before; }
        const int before = passwordStoreTimeoutMs;
    };

    // Runs the current row again in a new copy of this test program with the environment
    // variables set; empty when it passed there, else what went wrong and its output.
    static QByteArray rowInChild(const QMap<QString, QString> &variables)
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (auto it = variables.begin(); it != variables.end(); ++it)
            environment.insert(it.key(), it.value());
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QString row = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            row += ':' + QString::fromUtf8(QTest::currentDataTag());
        child.start(QCoreApplication::applicationFilePath(), {row});
        const bool ended = child.waitForFinished(20000);
        if (!ended)
            child.kill();
        child.waitForFinished(5000);
        const QByteArray output = child.readAll();
        if (!ended)
            return "the row hung; its output:\n" + output;
        if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0
            || !output.contains("Totals: 3 passed, 0 failed"))
            return output.isEmpty() ? QByteArray("the row failed without a word") : output;
        return QByteArray();
    }

    // A later start of the program is a new process: within one, the settings class hands back
    // what it read and saved of a path without reading the file again. So the row runs again in
    // a copy of this test program, told which start it is and the first start's directory.
    static int thisStart() { return qMax(1, qEnvironmentVariableIntValue("PM_START")); }
    static QByteArray startAgain(const ProgramDir &pd, int start)
    {
        return rowInChild({{QStringLiteral("PM_START"), QString::number(start)},
                           {QStringLiteral("PM_START_DIR"), pd.path()}});
    }
    // The program directory of this start: pd at the first, the first's (made current) later.
    static QString startDir(const ProgramDir &pd)
    {
        if (thisStart() == 1)
            return pd.path();
        appDir = qEnvironmentVariable("PM_START_DIR");
        return appDir;
    }

private slots:
    void initTestCase()
    {
        startTestProgram(odbcDir);
        cp1251 = QTextCodec::codecForName("windows-1251");
    }
    static bool noStore() { return qEnvironmentVariableIsSet("PM_EXPECT_NO_STORE"); }
    void init()
    {
        if (noStore())
            return;
        for (const QString &user : {QStringLiteral("zrd"), QStringLiteral("u")})
            QCOMPARE(storePassword(keyOf(user), QString()), PasswordStoreStatus::Ok);
    }

    void firstStartDefaults()
    {
        ProgramDir pd;
        QVERIFY(!QFile::exists(pd.ini()));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            Ui_Mainu *ui = w->ui;
            QCOMPARE(w->mainSettings.odbc, QString("zrd"));
            QCOMPARE(w->mainSettings.user, QString("zrd"));
            QCOMPARE(w->mainSettings.password, QString());
            QVERIFY(!w->mainSettings.min_tray);
            QVERIFY(!w->mainSettings.crhtml);
            QCOMPARE(w->mainSettings.htmlFile, pd.path("zrd_statis.htm"));
            QCOMPARE(w->mainSettings.htmlBase, pd.path("zrd_statis"));
            QCOMPARE(ui->autoupd->value(), 15);
            QCOMPARE(ui->updunit->currentIndex(), 1);
            QCOMPARE(ui->per->value(), 2);
            QCOMPARE(ui->perunit->currentIndex(), 2);
            QCOMPARE(ui->maxdxt->value(), 16);
            QCOMPARE(ui->dxtunit->currentIndex(), 1);
            QCOMPARE(ui->viewtype->currentIndex(), 1);
            QCOMPARE(ui->chcolor->currentIndex(), 1);
            QCOMPARE(ui->scale1->value(), 100);
            QCOMPARE(ui->l3->value(), 100);
            QCOMPARE(w->tabPages->currentPage(), 1);
            QVERIFY(!ui->onlynodata->isChecked());
            QVERIFY(ui->writelog->isChecked());
            QVERIFY(ui->limitelog->isChecked());
            QVERIFY(ui->htmhead->isChecked());
            QCOMPARE(ui->logsize->value(), 300);
            QCOMPARE(ui->logfile->text(), pd.path("Perimonitor.log"));
            QCOMPARE(ui->clmn1->value(), 1);
            QCOMPARE(ui->clmn2->value(), 1);
            QCOMPARE(swatch(ui->c_green), QColor("#00FF00"));
            QCOMPARE(swatch(ui->c_yellow), QColor("#FFFF00"));
            QCOMPARE(swatch(ui->c_red), QColor("#FF0000"));
            QCOMPARE(swatch(ui->c_azure), QColor("#00FFFF"));
            QCOMPARE(swatch(ui->c_gray), QColor("#C0C0C0"));
            // Graph and test pages hidden, the note label too, the start in the log.
            QCOMPARE(ui->tabWidget->count(), 3);
            QCOMPARE(ui->tabWidget->indexOf(ui->tab), -1);
            QCOMPARE(ui->tabWidget->indexOf(ui->tab_3), -1);
            QCOMPARE(ui->tabWidget->indexOf(ui->tab_6), -1);
            QVERIFY(ui->label_12->isHidden());
            QVERIFY(ui->log->count() >= 1);
            QVERIFY(ui->log->item(0)->text().endsWith(" #[Perimonitor][i] Perimonitor started#"));
            QCOMPARE(w->started, 1);
            QCOMPARE(w->graphScale, -1.0);
            QVERIFY(QFileInfo(pd.path("system")).isDir());
        }
        // The destructor writes what it showed; colours as lower-case names.
        const QString ini = pd.ini();
        QCOMPARE(iniValue(ini, "autoupd"), QString("15"));
        QCOMPARE(iniValue(ini, "autoupdunit"), QString("1"));
        QCOMPARE(iniValue(ini, "tab"), QString("1"));
        QCOMPARE(iniValue(ini, "writelog"), QString("true"));
        QCOMPARE(iniValue(ini, "c_green"), QString("#00ff00"));
        QCOMPARE(iniValue(ini, "c_gray"), QString("#c0c0c0"));
        QCOMPARE(iniValue(ini, "winstate"), QString("norm"));
        // The dialog's keys are not the destructor's to write.
        QCOMPARE(iniValue(ini, "odbc"), QString("<missing>"));
        QCOMPARE(iniValue(ini, "htmlfile"), QString("<missing>"));
    }

    // A value that does not read as its key's type gives the key's default; one that reads but
    // lies outside its widget's range is clamped. What the window shows is what the close saves.
    void badValues_data()
    {
        QTest::addColumn<QByteArray>("global");
        QTest::addColumn<QString>("widget");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("text for a number") << QByteArray("autoupd=abc\n") << "autoupd" << 15;
        QTest::newRow("number past 64 bits") << QByteArray("autoupd=99999999999999999999\n") << "autoupd" << 15;
        QTest::newRow("negative past 64 bits") << QByteArray("logsize=-99999999999999999999\n") << "logsize" << 300;
        QTest::newRow("fraction") << QByteArray("logsize=7.5\n") << "logsize" << 300;
        // Values the settings class types itself: a double 7.5 and a 64-bit 2^40.
        QTest::newRow("typed fraction") << QByteArray("logsize=@Variant(\\0\\0\\0\\x6@\\x1e\\0\\0\\0\\0\\0\\0)\n") << "logsize" << 300;
        QTest::newRow("typed number past the int range") << QByteArray("maxdxt=@Variant(\\0\\0\\0\\x4\\0\\0\\x1\\0\\0\\0\\0\\0)\n") << "maxdxt" << 16;
        QTest::newRow("exponent") << QByteArray("period=1e9\n") << "per" << 2;
        QTest::newRow("one past the int range") << QByteArray("maxdxt=2147483648\n") << "maxdxt" << 16;
        QTest::newRow("int range's end, clamped") << QByteArray("maxdxt=2147483647\n") << "maxdxt" << 9999;
        QTest::newRow("count above range") << QByteArray("period=123456\n") << "per" << 9999;
        QTest::newRow("count below range") << QByteArray("logsize=-5\n") << "logsize" << 1;
        QTest::newRow("unit past the list") << QByteArray("autoupdunit=7\n") << "updunit" << 1;
        QTest::newRow("negative unit") << QByteArray("periodunit=-1\n") << "perunit" << 2;
        QTest::newRow("text for a unit") << QByteArray("viewtype=many\n") << "viewtype" << 1;
        QTest::newRow("fraction for a unit") << QByteArray("chcolor=0.5\n") << "chcolor" << 1;
        QTest::newRow("scale zero") << QByteArray("scale=0\n") << "scale1" << 1;
        QTest::newRow("scale follows into l3") << QByteArray("scale=0\n") << "l3" << 1;
        QTest::newRow("text for a flag") << QByteArray("writelog=perhaps\n") << "writelog" << 1;
        QTest::newRow("maybe for a flag") << QByteArray("writelog=maybe\n") << "writelog" << 1;
        QTest::newRow("2 for a flag") << QByteArray("onlynodata=2\n") << "onlynodata" << 0;
        QTest::newRow("0 for a flag") << QByteArray("limitelog=0\n") << "limitelog" << 0;
        QTest::newRow("1 for a flag") << QByteArray("onlynodata=1\n") << "onlynodata" << 1;
        QTest::newRow("flag in capitals") << QByteArray("onlynodata=TRUE\n") << "onlynodata" << 1;
        QTest::newRow("false in mixed case") << QByteArray("htmhead=False\n") << "htmhead" << 0;
        QTest::newRow("page record unknown") << QByteArray("tab=9\n") << "tab" << 1;
        QTest::newRow("page record negative") << QByteArray("tab=-1\n") << "tab" << 1;
        QTest::newRow("page record a fraction") << QByteArray("tab=3.5\n") << "tab" << 1;
        QTest::newRow("page record log") << QByteArray("tab=3\n") << "tab" << 3;
        QTest::newRow("columns") << QByteArray("clmn1=500\n") << "clmn1" << 99;
        // clang-format on
    }
    void badValues()
    {
        QFETCH(QByteArray, global);
        QFETCH(QString, widget);
        QFETCH(int, expected);
        ProgramDir pd;
        QVERIFY(pd.writeIni(global));
        QString saved;
        {
            std::unique_ptr<Mainu> w(new Mainu);
            Ui_Mainu *ui = w->ui;
            int value = -100;
            if (widget == "tab")
                value = w->tabPages->currentPage();
            else if (auto *spin = w->findChild<QSpinBox *>(widget))
                value = spin->value();
            else if (auto *combo = w->findChild<QComboBox *>(widget))
                value = combo->currentIndex();
            else if (auto *slider = w->findChild<QSlider *>(widget))
                value = slider->value();
            else if (auto *check = w->findChild<QCheckBox *>(widget))
                value = check->isChecked() ? 1 : 0;
            QCOMPARE(value, expected);
            QCOMPARE(w->mainSettings.odbc, QString("no-such-source"));
            QVERIFY(ui->tabWidget->count() == 3);
            saved = w->findChild<QCheckBox *>(widget) ? QString(expected ? "true" : "false")
                                                      : QString::number(expected);
        }
        const QString key = QString::fromLatin1(global.left(global.indexOf('=')));
        QCOMPARE(iniValue(pd.ini(), key), saved);
    }

    void badColourUsesDefault()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni("c_red=not-a-colour\nc_green=#123456\n"));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(swatch(w->ui->c_red), QColor("#FF0000"));
        QCOMPARE(swatch(w->ui->c_green), QColor("#123456"));
    }

    void hiddenStoredPage_data()
    {
        QTest::addColumn<int>("tab");
        // clang-format off
        QTest::newRow("graph") << 0;
        QTest::newRow("test") << 4;
        QTest::newRow("odbc test") << 5;
        // clang-format on
    }
    void hiddenStoredPage()
    {
        // A stored page that is hidden afterwards: another page becomes current, and that is
        // what the destructor saves.
        QFETCH(int, tab);
        ProgramDir pd;
        QVERIFY(pd.writeIni("tab=" + QByteArray::number(tab) + "\n"));
        int shown = -1;
        {
            std::unique_ptr<Mainu> w(new Mainu);
            shown = w->tabPages->currentPage();
            QVERIFY2(shown == 1 || shown == 2 || shown == 3, qPrintable(QString::number(shown)));
        }
        QCOMPARE(iniValue(pd.ini(), "tab"), QString::number(shown));
    }

    void cyrillicSurvives()
    {
        ProgramDir pd;
        const QString dir = startDir(pd);
        const QString user = QStringLiteral("оператор");
        const QString htmlName = QStringLiteral("отчёт/статистика.htm");
        const QString logName = QStringLiteral("журнал работы.log");
        const QString html = dir + htmlName;
        const QString log = dir + logName;
        if (thisStart() == 1) {
            QVERIFY(pd.writeIni());
            {
                std::unique_ptr<Mainu> w(new Mainu);
                w->ui->logfile->setText(log);
                w->mainSettings.user = user;
                w->setHtmlFile(html);
                w->writeDatabaseConfig(); // what the settings dialog's OK does
            }                             // then the destructor's save
            // The two files of the program directory are kept relative to it.
            const QByteArray bytes = readFileBytes(pd.ini());
            for (const QString &text : {user, htmlName, logName}) {
                QVERIFY2(bytes.contains(cp1251->fromUnicode(text)), qPrintable(text));
                QVERIFY(!bytes.contains(text.toUtf8()));
            }
            // A second dialog save and a new start keep them unchanged.
            for (int start = 2; start <= 3; ++start) {
                const QByteArray failure = startAgain(pd, start);
                QVERIFY2(failure.isEmpty(), failure.constData());
            }
            return;
        }
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.user, user);
        QCOMPARE(w->mainSettings.htmlFile, html);
        QCOMPARE(w->mainSettings.htmlBase, dir + QStringLiteral("отчёт/статистика"));
        QCOMPARE(w->ui->logfile->text(), logName);
        if (thisStart() == 2)
            w->writeDatabaseConfig();
        // The log went to the Cyrillic name, in the code page.
        QVERIFY(QFile::exists(log));
    }

    // A hand-written value with an unquoted comma, which the settings class reads as a list,
    // reads as written, and so after the destructor's and the dialog's saves.
    void commaInValue_data()
    {
        QTest::addColumn<QByteArray>("database");
        QTest::addColumn<QByteArray>("global");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // clang-format off
        QTest::newRow("log file") << QByteArray() << QByteArray("logfile=/data/x,y.log\n") << "logfile" << "/data/x,y.log";
        QTest::newRow("empty parts") << QByteArray() << QByteArray("logfile=/data/a,,b,\n") << "logfile" << "/data/a,,b,";
        QTest::newRow("report file") << QByteArray() << QByteArray("htmlfile=/data/r,1.htm\n") << "htmlfile" << "/data/r,1.htm";
        QTest::newRow("user") << QByteArray("user=ivanov,petrov\n") << QByteArray() << "user" << "ivanov,petrov";
        QTest::newRow("legacy password") << QByteArray("password=a,b\n") << QByteArray() << "password" << "a,b";
        // clang-format on
    }
    void commaInValue()
    {
        QFETCH(QByteArray, database);
        QFETCH(QByteArray, global);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        ProgramDir pd;
        QVERIFY(pd.writeIni(global, database));
        auto value = [&](Mainu *w) {
            if (key == "logfile")
                return w->ui->logfile->text();
            if (key == "htmlfile")
                return w->mainSettings.htmlFile;
            if (key == "user")
                return w->mainSettings.user;
            return w->mainSettings.password;
        };
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(value(w.get()), expected);
        }
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(value(w.get()), expected);
            w->writeDatabaseConfig();
        }
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(value(w.get()), expected);
        if (key == "password") {
            QCOMPARE(iniValue(pd.ini(), "password"), QString());
            QString stored;
            QCOMPARE(readStoredPassword(keyOf(), stored), PasswordStoreStatus::Ok);
            QCOMPARE(stored, expected);
        }
    }

    void passwordNeverInFile_data()
    {
        QTest::addColumn<QString>("secret");
        // clang-format off
        QTest::newRow("latin") << "Very$ecret1";
        QTest::newRow("cyrillic") << "тайное-слово";
        // clang-format on
    }
    void passwordNeverInFile()
    {
        QFETCH(QString, secret);
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        {
            std::unique_ptr<Mainu> w(new Mainu);
            w->mainSettings.password = secret;
            w->writeDatabaseConfig();
        }
        const QByteArray bytes = readFileBytes(pd.ini());
        QVERIFY(!bytes.contains(secret.toUtf8()));
        QVERIFY(!bytes.contains(cp1251->fromUnicode(secret)));
        QVERIFY(!bytes.contains(secret.toUtf8().toBase64()));
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        QVERIFY(!readFileBytes(pd.path("Perimonitor.log")).contains(secret.toUtf8()));
        QString stored;
        QCOMPARE(readStoredPassword(keyOf(), stored), PasswordStoreStatus::Ok);
        QCOMPARE(stored, secret);
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.password, secret);
    }

    void legacyPasswordMoved_data()
    {
        QTest::addColumn<bool>("byDialog");
        // clang-format off
        QTest::newRow("destructor's save") << false;
        QTest::newRow("dialog's save") << true;
        // clang-format on
    }
    void legacyPasswordMoved()
    {
        QFETCH(bool, byDialog);
        ProgramDir pd;
        QVERIFY(pd.writeIni(QByteArray(), "user=u\npassword=old-plain-pw\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, QString("old-plain-pw"));
            if (byDialog)
                w->writeDatabaseConfig();
        }
        QVERIFY(!readFileBytes(pd.ini()).contains("old-plain-pw"));
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        QCOMPARE(iniValue(pd.ini(), "user"), QString("u"));
        QString stored;
        QCOMPARE(readStoredPassword(keyOf("u"), stored), PasswordStoreStatus::Ok);
        QCOMPARE(stored, QString("old-plain-pw"));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.password, QString("old-plain-pw"));
    }

    void unwritableIni()
    {
        // The ini's place is taken by a directory: defaults, no crash, nothing else lost.
        ProgramDir pd;
        QVERIFY(QDir().mkdir(pd.ini()));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->ui->autoupd->value(), 15);
            QCOMPARE(w->mainSettings.odbc, QString("zrd"));
            w->mainSettings.password = "pw-unwritable";
            w->writeDatabaseConfig();
            QCOMPARE(w->mainSettings.password, QString("pw-unwritable"));
        }
        QVERIFY(QFileInfo(pd.ini()).isDir());
        const QByteArray log = readFileBytes(pd.path("Perimonitor.log"));
        QVERIFY(log.contains("Perimonitor started#"));
        QVERIFY(log.contains("Perimonitor closed#"));
    }

    // Lines of the window's log list that hold text.
    static int logged(Mainu *w, const QString &text)
    {
        int n = 0;
        for (int i = 0; i < w->ui->log->count(); ++i)
            n += w->ui->log->item(i)->text().contains(text) ? 1 : 0;
        return n;
    }
    static void pressOk(Mainu *w)
    {
        tsets dialog(w);
        dialog.findChild<QPushButton *>("pushButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }

    // A settings file that cannot be read, or whose save (the dialog's, the close's) cannot be
    // written, says so in the log, naming the file and the cause; one that reads and writes, or
    // none at all, says nothing. A lock that is not a regular file is named as the cause, and the
    // file is left as it was.
    void settingsFileWarnings_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("readCause");
        QTest::addColumn<QString>("writeCause");
        // clang-format off
        QTest::newRow("a file") << "file" << "" << "";
        QTest::newRow("no file") << "none" << "" << "";
        QTest::newRow("a folder") << "folder" << "на месте файла папка" << "на месте файла папка";
        QTest::newRow("a link into a missing folder") << "dangling" << "" << "No such file or directory";
        QTest::newRow("a FIFO") << "fifo" << "это не обычный файл (именованный канал)" << "это не обычный файл (именованный канал)";
        QTest::newRow("a FIFO at its lock") << "lock fifo" << "" << "блокировка @lock: это не обычный файл (именованный канал)";
        QTest::newRow("a folder at its lock") << "lock folder" << "" << "блокировка @lock: на месте файла папка";
        // clang-format on
    }
    void settingsFileWarnings()
    {
        QFETCH(QString, kind);
        QFETCH(QString, readCause);
        QFETCH(QString, writeCause);
        // Should the save open the FIFO at its lock, it would wait for a writer for ever: the row
        // runs in a child process of its own, which is killed when it gives no answer in time.
        if (kind == "lock fifo" && !qEnvironmentVariableIsSet("PM_ROW_IN_CHILD")) {
            const QByteArray failure = rowInChild({{QStringLiteral("PM_ROW_IN_CHILD"), QStringLiteral("1")}});
            QVERIFY2(failure.isEmpty(), failure.constData());
            return;
        }
        ProgramDir pd;
        if (kind == "file")
            QVERIFY(pd.writeIni("autoupd=7\n"));
        else if (kind == "folder")
            QVERIFY(QDir().mkdir(pd.ini()));
        else if (kind == "dangling")
            QVERIFY(QFile::link(pd.path("gone/Perimonitor.ini"), pd.ini()));
        else if (kind == "fifo")
            QCOMPARE(mkfifo(QFile::encodeName(pd.ini()).constData(), 0600), 0);
        const QString lock = pd.ini() + ".lock";
        if (kind.startsWith("lock")) {
            QVERIFY(pd.writeIni("autoupd=7\n"));
            if (kind == "lock fifo")
                QCOMPARE(mkfifo(QFile::encodeName(lock).constData(), 0600), 0);
            else
                QVERIFY(QDir().mkdir(lock));
        }
        writeCause.replace("@lock", QDir::toNativeSeparators(lock));
        const QByteArray before = kind.startsWith("lock") ? readFileBytes(pd.ini()) : QByteArray();
        const QString name = QDir::toNativeSeparators(pd.ini());
        const QString readLine = "][w] Файл настроек не прочитан: " + name + ": " + readCause + ";";
        const QString writeLine = "][w] Файл настроек не записан: " + name + ": " + writeCause + "#";
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->ui->autoupd->value(), kind == "file" || kind.startsWith("lock") ? 7 : 15);
            QCOMPARE(logged(w.get(), "Файл настроек"), readCause.isEmpty() ? 0 : 1);
            QCOMPARE(logged(w.get(), readLine), readCause.isEmpty() ? 0 : 1);
            pressOk(w.get());
            QCOMPARE(logged(w.get(), writeLine), writeCause.isEmpty() ? 0 : 1);
        }
        const QString log = pd.readText("Perimonitor.log");
        QVERIFY(log.contains("Perimonitor closed#"));
        QCOMPARE(log.count("Файл настроек не прочитан"), readCause.isEmpty() ? 0 : 1);
        QCOMPARE(log.count(writeLine), writeCause.isEmpty() ? 0 : 2);
        QCOMPARE(log.count("Файл настроек"), (readCause.isEmpty() ? 0 : 1) + (writeCause.isEmpty() ? 0 : 2));
        if (kind == "file" || kind == "none")
            QCOMPARE(iniValue(pd.ini(), "autoupd"), kind == "file" ? QString("7") : QString("15"));
        if (kind == "fifo") {
            struct stat st;
            QVERIFY(stat(QFile::encodeName(pd.ini()).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
        if (kind.startsWith("lock")) {
            QCOMPARE(readFileBytes(pd.ini()), before);
            QVERIFY(QFileInfo(lock).isDir() == (kind == "lock folder"));
        }
    }

    // A settings file that could not be read at start is not written over in that run, by the
    // dialog's OK or by the close, though it reads again by then: the values last for the
    // session, and each save says so.
    void unreadAtStartKept_data()
    {
        QTest::addColumn<QString>("kind");
        // clang-format off
        QTest::newRow("a folder at start") << "folder";
        QTest::newRow("a FIFO at start") << "fifo";
        // clang-format on
    }
    void unreadAtStartKept()
    {
        QFETCH(QString, kind);
        ProgramDir pd;
        if (kind == "folder")
            QVERIFY(QDir().mkdir(pd.ini()));
        else
            QCOMPARE(mkfifo(QFile::encodeName(pd.ini()).constData(), 0600), 0);
        const QByteArray bytes = "[database]\nuser=owner\n[global]\nautoupd=7\n";
        const QString keptLine =
            "][w] Файл настроек не перезаписан: " + QDir::toNativeSeparators(pd.ini())
            + ": при запуске он не был прочитан; настройки сохранены только на время сеанса.#";
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->ui->autoupd->value(), 15);
            QCOMPARE(logged(w.get(), "][w] Файл настроек не прочитан: "), 1);
            // The file the start could not read is readable by the saves.
            QVERIFY(kind == "folder" ? QDir(pd.ini()).removeRecursively() : QFile::remove(pd.ini()));
            QVERIFY(writeFileBytes(pd.ini(), bytes));
            {
                tsets dialog(w.get());
                dialog.findChild<QLineEdit *>("usr")->setText("session-user");
                dialog.findChild<QPushButton *>("pushButton")->click();
            }
            QCOMPARE(w->mainSettings.user, QString("session-user"));
            QCOMPARE(logged(w.get(), keptLine), 1);
            QCOMPARE(readFileBytes(pd.ini()), bytes);
        }
        QCOMPARE(readFileBytes(pd.ini()), bytes);
        const QString log = pd.readText("Perimonitor.log");
        QCOMPARE(log.count(keptLine), 2);
        QVERIFY(log.contains("Perimonitor closed#"));
    }

    // A settings file that is UTF-8 text, with the UTF-8 mark or without it (what editors here
    // save by default), reads as written, and a save (the dialog's and the close's, or the
    // close's alone, which leaves the dialog's keys as they are) writes every value in
    // windows-1251, without a word of failure.
    void utf8MarkRead_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<bool>("mark");
        // clang-format off
        QTest::newRow("OK and the close") << true << true;
        QTest::newRow("the close alone") << false << true;
        QTest::newRow("no mark, OK and the close") << true << false;
        QTest::newRow("no mark, the close alone") << false << false;
        // clang-format on
    }
    void utf8MarkRead()
    {
        QFETCH(bool, dialog);
        QFETCH(bool, mark);
        ProgramDir pd;
        const QString text = QStringLiteral(
            "[database]\r\nodbc=no-such-source\r\nuser=оператор\r\n[global]\r\n"
            "htmlfile=отчёт.htm\r\nlogfile=журнал.log\r\nautoupd=7\r\n");
        QVERIFY(writeFileBytes(pd.ini(), (mark ? "\xEF\xBB\xBF" : "") + text.toUtf8()));
        for (int run = 0; run < 2; ++run) {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.user, QStringLiteral("оператор"));
            QCOMPARE(w->mainSettings.htmlFile, pd.path(QStringLiteral("отчёт.htm")));
            QCOMPARE(w->ui->logfile->text(), QStringLiteral("журнал.log"));
            QCOMPARE(w->ui->autoupd->value(), 7);
            if (dialog)
                pressOk(w.get());
            QCOMPARE(logged(w.get(), "Файл настроек"), 0);
        }
        const QByteArray bytes = readFileBytes(pd.ini());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        for (const QString &value :
             {QStringLiteral("оператор"), QStringLiteral("отчёт.htm"), QStringLiteral("журнал.log")}) {
            QVERIFY2(bytes.contains("=" + cp1251->fromUnicode(value) + "\n"), qPrintable(value));
            QVERIFY(!bytes.contains(value.toUtf8()));
        }
        const QString log = pd.readText(QStringLiteral("журнал.log"));
        QCOMPARE(log.count("Perimonitor closed#"), 2);
        QVERIFY(!log.contains("Файл настроек"));
    }

    // A file saved in UTF-8 with its mark while the program runs: the close's save keeps the
    // values it does not write as they read.
    void utf8MarkSinceStart()
    {
        ProgramDir pd;
        QVERIFY(pd.writeIni("autoupd=7\n"));
        const QString text = QStringLiteral(
            "[database]\r\nuser=оператор\r\n[global]\r\nhtmlfile=отчёт.htm\r\n");
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QVERIFY(writeFileBytes(pd.ini(), "\xEF\xBB\xBF" + text.toUtf8()));
        }
        const QByteArray bytes = readFileBytes(pd.ini());
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("user=" + cp1251->fromUnicode(QStringLiteral("оператор")) + "\n"));
        QVERIFY(bytes.contains("htmlfile=" + cp1251->fromUnicode(QStringLiteral("отчёт.htm")) + "\n"));
        QVERIFY(!pd.readText("Perimonitor.log").contains("Файл настроек"));
    }

    // A file without the mark is UTF-8 text only when every character it reads as is one that
    // windows-1251 holds. Windows-1251 text that happens to be valid UTF-8 ("Ві" is C2 B3, "³"
    // in UTF-8) reads as windows-1251, and so does UTF-8 text with a character windows-1251
    // lacks: its bytes are kept by every save, and a comment dropped by the first save changes
    // nothing at the next start.
    void validUtf8ReadAsWindows1251_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("odbc");
        QTest::addColumn<QString>("htmlfile");
        const QByteArray mixed = "[global]\r\nhtmlfile=" + QStringLiteral("отчёт中.htm").toUtf8() + "\r\n";
        // clang-format off
        QTest::newRow("windows-1251 report name") << cp1251->fromUnicode(QStringLiteral("[global]\r\nhtmlfile=Ві.htm\r\n")) << "zrd" << "Ві.htm";
        QTest::newRow("windows-1251 data source, a comment")
            << cp1251->fromUnicode(QStringLiteral("; источник\r\n[database]\r\nodbc=Ві\r\n")) << "Ві" << "zrd_statis.htm";
        QTest::newRow("UTF-8 with a character windows-1251 lacks") << mixed << "zrd" << cp1251->toUnicode(QStringLiteral("отчёт中.htm").toUtf8());
        // clang-format on
    }
    void validUtf8ReadAsWindows1251()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, odbc);
        QFETCH(QString, htmlfile);
        ProgramDir pd;
        const QString dir = startDir(pd);
        if (thisStart() == 1)
            QVERIFY(writeFileBytes(pd.ini(), bytes));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.odbc, odbc);
            QCOMPARE(w->mainSettings.htmlFile, dir + htmlfile);
            pressOk(w.get());
            QCOMPARE(logged(w.get(), "Файл настроек"), 0);
        }
        if (thisStart() > 1)
            return;
        const QByteArray failure = startAgain(pd, 2);
        QVERIFY2(failure.isEmpty(), failure.constData());
        const QByteArray line = bytes.mid(bytes.indexOf('=', bytes.indexOf('[')) + 1).split('\r').first();
        QVERIFY2(readFileBytes(pd.ini()).contains("=" + line + "\n"), line.constData());
    }

    // A value that windows-1251 cannot hold under a key the save writes anew (a colour or the
    // window's place for the close, a flag for the dialog's OK) stands in the way of nothing:
    // the new value replaces it, and the file is saved in windows-1251.
    void unencodableValueWrittenAnew_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<bool>("dialog");
        QTest::addColumn<QByteArray>("written");
        // clang-format off
        QTest::newRow("a colour, the close") << QStringLiteral("[global]\r\nc_green=绿\r\n").toUtf8() << false << QByteArray("c_green=#");
        QTest::newRow("the window's place, the close") << QStringLiteral("[window]\r\nwinx=绿\r\n").toUtf8() << false << QByteArray("winx=");
        QTest::newRow("a flag, the dialog's OK") << QStringLiteral("[global]\r\ncrhtml=绿\r\n").toUtf8() << true << QByteArray("crhtml=false");
        // clang-format on
    }
    void unencodableValueWrittenAnew()
    {
        QFETCH(QByteArray, lines);
        QFETCH(bool, dialog);
        QFETCH(QByteArray, written);
        ProgramDir pd;
        const QString user = QStringLiteral("оператор");
        QVERIFY(writeFileBytes(pd.ini(),
                               "\xEF\xBB\xBF" + lines + "[database]\r\nuser=" + user.toUtf8() + "\r\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            if (dialog) {
                pressOk(w.get());
                QCOMPARE(logged(w.get(), "Файл настроек"), 0);
                QVERIFY(!readFileBytes(pd.ini()).startsWith("\xEF\xBB\xBF"));
            }
        }
        const QByteArray bytes = readFileBytes(pd.ini());
        QVERIFY2(!bytes.contains(QStringLiteral("绿").toUtf8()), bytes.constData());
        QVERIFY(bytes.contains(written));
        QVERIFY(bytes.contains("user=" + cp1251->fromUnicode(user) + "\n"));
        QVERIFY(!pd.readText("Perimonitor.log").contains("Файл настроек"));
    }

    // A value that windows-1251 cannot hold is not written over the file: the file keeps its
    // bytes, the session its value, and each save that would write it names its key.
    void unencodableKept_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("kept");
        // clang-format off
        QTest::newRow("in a UTF-8 file") << "\xEF\xBB\xBF[global]\r\nhtmlfile=" + QStringLiteral("отчёт中.htm").toUtf8() + "\r\n" << "" << 2;
        QTest::newRow("typed in the dialog") << QByteArray("[global]\r\nautoupd=7\r\n") << QStringLiteral("отчёт中.htm") << 1;
        // clang-format on
    }
    void unencodableKept()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, typed);
        QFETCH(int, kept);
        ProgramDir pd;
        QVERIFY(writeFileBytes(pd.ini(), bytes));
        const QString keptLine =
            "][w] Файл настроек не перезаписан: " + QDir::toNativeSeparators(pd.ini())
            + ": значение ключа global/htmlfile не записывается в кодировке windows-1251; "
              "настройки сохранены только на время сеанса.#";
        {
            std::unique_ptr<Mainu> w(new Mainu);
            {
                tsets dialog(w.get());
                if (!typed.isEmpty())
                    dialog.findChild<QLineEdit *>("htmlfile")->setText(typed);
                dialog.findChild<QPushButton *>("pushButton")->click();
            }
            QCOMPARE(w->mainSettings.htmlFile, pd.path(QStringLiteral("отчёт中.htm")));
            QCOMPARE(logged(w.get(), keptLine), 1);
            QCOMPARE(readFileBytes(pd.ini()), bytes);
        }
        if (kept == 2)
            QCOMPARE(readFileBytes(pd.ini()), bytes);
        QVERIFY(!readFileBytes(pd.ini()).contains('?'));
        const QString log = pd.readText("Perimonitor.log");
        QCOMPARE(log.count(keptLine), kept);
        QCOMPARE(log.count("Perimonitor closed#"), 1);
    }

    // A file that is not windows-1251 text is not read as settings and never written over: the
    // window runs on the defaults and says so once; the dialog's OK and the close keep their
    // values for the session and say so.
    void notTextFileKept_data()
    {
        const QString text = QStringLiteral("[database]\r\nodbc=archive\r\nuser=оператор\r\n"
                                            "[global]\r\nautoupd=7\r\nwritelog=true\r\nlogsize=20\r\n");
        QByteArray le, be;
        for (const QChar c : text) {
            le.append(char(c.unicode() & 0xff)).append(char(c.unicode() >> 8));
            be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        }
        QTest::addColumn<QByteArray>("bytes");
        // clang-format off
        QTest::newRow("UTF-16 with its mark") << "\xFF\xFE" + le;
        QTest::newRow("UTF-16, big-endian mark") << "\xFE\xFF" + be;
        QTest::newRow("UTF-16 without a mark") << le;
        QTest::newRow("windows-1251 with a NUL") << cp1251->fromUnicode(text) + QByteArray("x\0y\r\n", 5);
        // clang-format on
    }
    void notTextFileKept()
    {
        QFETCH(QByteArray, bytes);
        ProgramDir pd;
        QVERIFY(writeFileBytes(pd.ini(), bytes));
        const QString name = QDir::toNativeSeparators(pd.ini());
        const QString readLine = "][w] Файл настроек не прочитан: " + name
                                 + ": это не текст в кодировке windows-1251";
        const QString keptLine = "][w] Файл настроек не перезаписан: " + name + ": ";
        for (int run = 0; run < 2; ++run) {
            {
                std::unique_ptr<Mainu> w(new Mainu);
                QCOMPARE(w->ui->autoupd->value(), 15);
                QCOMPARE(w->ui->logsize->value(), 300);
                QCOMPARE(w->mainSettings.odbc, QString("zrd"));
                QCOMPARE(w->mainSettings.user, QString("zrd"));
                QCOMPARE(logged(w.get(), "Файл настроек"), 1);
                QCOMPARE(logged(w.get(), readLine), 1);
                w->ui->autoupd->setValue(30);
                {
                    tsets dialog(w.get());
                    dialog.findChild<QLineEdit *>("usr")->setText("session-user");
                    dialog.findChild<QPushButton *>("pushButton")->click();
                }
                // The session goes on with what the dialog gave.
                QCOMPARE(w->mainSettings.user, QString("session-user"));
                QCOMPARE(logged(w.get(), keptLine), 1);
                QVERIFY(logged(w.get(), "только на время сеанса") >= 1);
            }
            QCOMPARE(readFileBytes(pd.ini()), bytes);
            QVERIFY(!QFileInfo::exists(pd.ini() + ".lock"));
        }
        const QString log = pd.readText("Perimonitor.log");
        QCOMPARE(log.count(readLine), 2);
        QCOMPARE(log.count(keptLine), 4);
        QCOMPARE(log.count("Perimonitor closed#"), 2);
    }

    // The password field belongs to the data source and user it was read for. OK with another
    // pair and the field as it came (or emptied) neither removes nor overwrites the new pair's
    // entry, and the new pair's own password is read and used; a password typed for it
    // replaces it. The field counts as edited only when its text differs from what it showed:
    // typed into and put back, it says nothing new. "<as shown>" leaves the field alone, "+"
    // types the rest at the end of what it shows ("\b" a Backspace); "<none>" is no entry.
    void passwordFollowsItsPair_data()
    {
        QTest::addColumn<QString>("startUser");
        QTest::addColumn<QString>("newSource");
        QTest::addColumn<QString>("newUser");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("readFailsAtOk");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("newStored");
        QTest::addColumn<QString>("used");
        // clang-format off
        QTest::newRow("nothing stored, other user, field empty") << "ghost" << "pg" << "u1" << "<as shown>" << false << "" << "a+b" << "a+b";
        QTest::newRow("other user, field showing the first's") << "r2" << "pg" << "u1" << "<as shown>" << false << "" << "a+b" << "a+b";
        QTest::newRow("other data source, field as shown") << "r2" << "pg2" << "r2" << "<as shown>" << false << "" << "other-src" << "other-src";
        QTest::newRow("other user with nothing stored") << "r2" << "pg" << "u3" << "<as shown>" << false << "" << "<none>" << "";
        QTest::newRow("other user, field cleared") << "r2" << "pg" << "u1" << "" << false << "" << "a+b" << "a+b";
        QTest::newRow("other user, new password typed") << "r2" << "pg" << "u1" << "new-pw" << false << "" << "new-pw" << "new-pw";
        QTest::newRow("other user, the shown one typed again") << "r2" << "pg" << "u1" << "100%" << false << "" << "a+b" << "a+b";
        QTest::newRow("other user, the store late at OK") << "r2" << "pg" << "u1" << "<as shown>" << true << "" << "a+b" << "";
        QTest::newRow("same pair, field as shown") << "r2" << "pg" << "r2" << "<as shown>" << false << "" << "100%" << "100%";
        QTest::newRow("same pair, changed meanwhile, field as shown") << "r2" << "pg" << "r2" << "<as shown>" << false << "newpw" << "newpw" << "100%";
        QTest::newRow("same pair, nothing stored, stored meanwhile") << "ghost" << "pg" << "ghost" << "<as shown>" << false << "late-pw" << "late-pw" << "";
        QTest::newRow("same pair, changed meanwhile, typed") << "r2" << "pg" << "r2" << "typed-pw" << false << "newpw" << "typed-pw" << "typed-pw";
        QTest::newRow("same pair, changed meanwhile, typed and put back") << "r2" << "pg" << "r2" << "+x\b" << false << "newpw" << "newpw" << "100%";
        QTest::newRow("other user, typed and put back") << "r2" << "pg" << "u1" << "+x\b" << false << "" << "a+b" << "a+b";
        // clang-format on
    }
    void passwordFollowsItsPair()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(QString, startUser);
        QFETCH(QString, newSource);
        QFETCH(QString, newUser);
        QFETCH(QString, typed);
        QFETCH(bool, readFailsAtOk);
        QFETCH(QString, meanwhile);
        QFETCH(QString, newStored);
        QFETCH(QString, used);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString pg = "pg" + pid, pg2 = "pg2" + pid;
        newSource = newSource == "pg" ? pg : pg2;
        const QMap<QString, QString> stored{{keyOf("u1", pg), "a+b"},
                                            {keyOf("r2", pg), "100%"},
                                            {keyOf("r2", pg2), "other-src"},
                                            {keyOf("ghost", pg), "<none>"},
                                            {keyOf("u3", pg), "<none>"}};
        const auto entry = storedEntry;
        for (auto it = stored.begin(); it != stored.end(); ++it)
            QCOMPARE(storePassword(it.key(), it.value() == "<none>" ? QString() : it.value()),
                     PasswordStoreStatus::Ok);
        struct Cleanup
        {
            QStringList keys;
            ~Cleanup()
            {
                for (const QString &key : keys)
                    storePassword(key, QString());
            }
        } cleanup{stored.keys()};

        ProgramDir pd;
        QVERIFY(pd.writeIni(QByteArray(), "user=" + startUser.toUtf8() + "\n", pg.toUtf8()));
        std::unique_ptr<Mainu> w(new Mainu);
        const QString startKey = keyOf(startUser, pg), newKey = keyOf(newUser, newSource);
        QCOMPARE(w->mainSettings.password,
                 stored.value(startKey) == "<none>" ? QString() : stored.value(startKey));
        // Another program directory of the pair stores its password while this one runs.
        if (!meanwhile.isEmpty())
            QCOMPARE(storePassword(newKey, meanwhile), PasswordStoreStatus::Ok);
        for (int round = 0; round < 2; ++round) {
            tsets dialog(w.get());
            auto *odbcs = dialog.findChild<QComboBox *>("odbcs");
            if (odbcs->currentText() != newSource) {
                odbcs->addItem(newSource);
                odbcs->setCurrentIndex(odbcs->count() - 1);
            }
            dialog.findChild<QLineEdit *>("usr")->setText(newUser);
            auto *psw = dialog.findChild<QLineEdit *>("psw");
            if (round == 0 && typed.startsWith('+')) {
                // Typed at the end of what it shows, and erased again.
                psw->end(false);
                QTest::keyClicks(psw, typed.mid(1));
            } else if (round == 0 && typed != "<as shown>") {
                psw->selectAll();
                QTest::keyClick(psw, Qt::Key_Backspace);
                QTest::keyClicks(psw, typed);
            }
            {
                // No time for the read at OK.
                const StoreLate late(round == 0 && readFailsAtOk);
                dialog.findChild<QPushButton *>("pushButton")->click();
            }
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            QCOMPARE(entry(newKey), newStored);
            if (startKey != newKey)
                QCOMPARE(entry(startKey), stored.value(startKey));
            QCOMPARE(w->mainSettings.password, used);
        }
        QCOMPARE(logged(w.get(), "пароль базы данных не прочитан"), readFailsAtOk ? 1 : 0);
        QCOMPARE(iniValue(pd.ini(), "user"), newUser);
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        w.reset();
        // The next start reads the new pair's entry.
        w.reset(new Mainu);
        QCOMPARE(w->mainSettings.password, newStored == "<none>" ? QString() : newStored);
        for (auto it = stored.begin(); it != stored.end(); ++it)
            if (it.key() != newKey)
                QCOMPARE(entry(it.key()), it.value());
    }

    // A plain password of an older file belongs to the data source and user it was read with. At
    // the dialog's OK after a change of user it goes under that pair's key, whether a password
    // was typed for the new user or not; where the store cannot take it, it leaves the file and
    // the log names its pair. The new user's entry never receives it, at that OK or the next
    // start's close. "<any>": a write the store got too late may still have landed.
    void legacyPasswordStaysWithItsPair_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("storeLateAtOk");
        QTest::addColumn<QString>("oldStored");
        QTest::addColumn<QString>("newStored");
        // clang-format off
        QTest::newRow("field as shown") << "<as shown>" << false << "legacy-pw" << "u2-real";
        QTest::newRow("new password typed") << "new-pw" << false << "legacy-pw" << "new-pw";
        QTest::newRow("field as shown, the store late at OK") << "<as shown>" << true << "<any>" << "u2-real";
        QTest::newRow("new password typed, the store late at OK") << "new-pw" << true << "<any>" << "<any>";
        // clang-format on
    }
    void legacyPasswordStaysWithItsPair()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(QString, typed);
        QFETCH(bool, storeLateAtOk);
        QFETCH(QString, oldStored);
        QFETCH(QString, newStored);
        const QString source = "lg" + QString::number(QCoreApplication::applicationPid());
        const QString oldKey = keyOf("u1", source), newKey = keyOf("u2", source);
        const auto entry = storedEntry;
        struct Cleanup
        {
            QStringList keys;
            ~Cleanup()
            {
                QTest::qWait(300); // a late job of the store ends first
                for (const QString &key : keys)
                    storePassword(key, QString());
            }
        } cleanup{{oldKey, newKey}};
        QCOMPARE(storePassword(oldKey, QString()), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword(newKey, "u2-real"), PasswordStoreStatus::Ok);

        ProgramDir pd;
        QVERIFY(pd.writeIni(QByteArray(), "user=u1\npassword=legacy-pw\n", source.toUtf8()));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.password, QString("legacy-pw"));
        {
            tsets dialog(w.get());
            dialog.findChild<QLineEdit *>("usr")->setText("u2");
            auto *psw = dialog.findChild<QLineEdit *>("psw");
            if (typed != "<as shown>") {
                psw->selectAll();
                QTest::keyClick(psw, Qt::Key_Backspace);
                QTest::keyClicks(psw, typed);
            }
            const StoreLate late(storeLateAtOk);
            dialog.findChild<QPushButton *>("pushButton")->click();
        }
        QCOMPARE(iniValue(pd.ini(), "user"), QString("u2"));
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        QVERIFY(!readFileBytes(pd.ini()).contains("legacy-pw"));
        const QString dropped = "][w] Хранилище паролей недоступно, пароль базы данных (источник данных «"
                                + source + "», пользователь «u1») не перенесён из файла настроек: ";
        QCOMPARE(logged(w.get(), dropped), storeLateAtOk ? 1 : 0);
        QCOMPARE(
            logged(w.get(), "пароль (источник данных «" + source + "», пользователь «u1») удалён из файла"),
            storeLateAtOk ? 1 : 0);
        if (oldStored != "<any>")
            QCOMPARE(entry(oldKey), oldStored);
        if (newStored != "<any>")
            QCOMPARE(entry(newKey), newStored);
        w.reset();
        if (storeLateAtOk)
            QTest::qWait(300);
        // The next start and its close leave the new user's entry as the OK left it.
        const QString newAfterOk = entry(newKey);
        QVERIFY(newAfterOk != "legacy-pw");
        w.reset(new Mainu);
        QCOMPARE(w->mainSettings.password, newAfterOk == "<none>" ? QString() : newAfterOk);
        w.reset();
        QCOMPARE(entry(newKey), newAfterOk);
        QVERIFY(!readFileBytes(pd.ini()).contains("legacy-pw"));
    }

    void enabledStates_data()
    {
        // The form starts with autoupd 16 at "< никогда >" and per 16 at "< всё >".
        QTest::addColumn<QByteArray>("global");
        QTest::addColumn<bool>("autoupdEnabled");
        QTest::addColumn<bool>("perEnabled");
        // clang-format off
        QTest::newRow("neither auto-update value changes") << QByteArray("autoupd=16\nautoupdunit=0\n") << false << true;
        QTest::newRow("count changes, unit never") << QByteArray("autoupd=5\nautoupdunit=0\n") << false << true;
        QTest::newRow("auto-update in hours") << QByteArray("autoupd=16\nautoupdunit=2\n") << true << true;
        QTest::newRow("neither period value changes") << QByteArray("period=16\nperiodunit=0\n") << true << false;
        QTest::newRow("whole table, other count") << QByteArray("period=3\nperiodunit=0\n") << true << false;
        QTest::newRow("staleness pair leaves per alone")
            << QByteArray("maxdxt=16\ndxtunit=0\nperiodunit=2\n") << true << true;
        // clang-format on
    }
    void enabledStates()
    {
        QFETCH(QByteArray, global);
        QFETCH(bool, autoupdEnabled);
        QFETCH(bool, perEnabled);
        ProgramDir pd;
        QVERIFY(pd.writeIni(global));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->ui->autoupd->isEnabled(), autoupdEnabled);
        // The first refresh disables the period while it runs; it fails at once here.
        QTRY_VERIFY(w->ui->updnow->isEnabled());
        QCOMPARE(w->ui->per->isEnabled(), perEnabled);
        QCOMPARE(w->ui->autoupd->isEnabled(), autoupdEnabled);
    }

    void noStoreSessionOnly()
    {
        // Run in an entry of its own without a session bus.
        if (!noStore())
            QSKIP("the credential store is reachable in this entry");
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, QString());
            bool warned = false;
            for (int i = 0; i < w->ui->log->count(); ++i)
                warned |= w->ui->log->item(i)->text().contains("][w] Хранилище паролей недоступно");
            QVERIFY(warned);
            w->mainSettings.password = "session-only-pw";
            w->writeDatabaseConfig();
            QCOMPARE(w->mainSettings.password, QString("session-only-pw"));
            QVERIFY(w->ui->log->item(w->ui->log->count() - 1)->text().contains("только на время сеанса"));
        }
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        QVERIFY(!readFileBytes(pd.ini()).contains("session-only-pw"));
        QVERIFY(!readFileBytes(pd.path("Perimonitor.log")).contains("session-only-pw"));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.password, QString());
    }

    void noStoreKeepsLegacyValue()
    {
        // A plain value that cannot be moved stays where it was: nothing is lost.
        if (!noStore())
            QSKIP("the credential store is reachable in this entry");
        ProgramDir pd;
        QVERIFY(pd.writeIni(QByteArray(), "password=legacy-pw\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, QString("legacy-pw"));
            w->writeDatabaseConfig();
        }
        QCOMPARE(iniValue(pd.ini(), "password"), QString("legacy-pw"));
        std::unique_ptr<Mainu> w(new Mainu);
        QCOMPARE(w->mainSettings.password, QString("legacy-pw"));
        // A new password chosen without a store is not written in its place.
        w->mainSettings.password = "new-pw";
        w->writeDatabaseConfig();
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        QVERIFY(!readFileBytes(pd.ini()).contains("new-pw"));
    }

    // A password the start-up read did not get (the store answered too late) is not removed by
    // the settings dialog's OK while the password field is left as it came, at the first OK or a
    // later one; a password typed there replaces it, and clearing a field that showed the
    // password removes it. "<as shown>" leaves the field alone; "\b" is a Backspace.
    void unreadPasswordKept_data()
    {
        QTest::addColumn<bool>("readFails");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        // clang-format off
        QTest::newRow("not read, field as shown") << true << "<as shown>" << "kept-pw";
        QTest::newRow("not read, typed and erased") << true << "x\b" << "kept-pw";
        QTest::newRow("not read, new password typed") << true << "new-pw" << "new-pw";
        QTest::newRow("read, field as shown") << false << "<as shown>" << "kept-pw";
        QTest::newRow("read, field cleared") << false << "" << "<none>";
        // clang-format on
    }
    void unreadPasswordKept()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(bool, readFails);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        QCOMPARE(storePassword(keyOf(), "kept-pw"), PasswordStoreStatus::Ok);
        std::unique_ptr<Mainu> w;
        {
            // No time at all for the start-up read.
            const StoreLate late(readFails);
            w.reset(new Mainu);
        }
        QCOMPARE(w->mainSettings.password, readFails ? QString() : QString("kept-pw"));
        bool warned = false;
        for (int i = 0; i < w->ui->log->count(); ++i)
            warned |= w->ui->log->item(i)->text().contains("пароль базы данных не прочитан");
        QCOMPARE(warned, readFails);

        for (int round = 0; round < 2; ++round) {
            tsets dialog(w.get());
            auto *psw = dialog.findChild<QLineEdit *>("psw");
            QVERIFY(psw);
            if (round == 0 && typed != "<as shown>") {
                psw->selectAll();
                QTest::keyClick(psw, Qt::Key_Backspace);
                QTest::keyClicks(psw, typed);
            }
            dialog.findChild<QPushButton *>("pushButton")->click();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
        }
        QString back = "<none>";
        QVERIFY(readStoredPassword(keyOf(), back) != PasswordStoreStatus::Unavailable);
        QCOMPARE(back, stored);
        QCOMPARE(iniValue(pd.ini(), "password"), QString());
        w.reset();
        // The next start reads what the store holds.
        w.reset(new Mainu);
        QCOMPARE(w->mainSettings.password, stored == "<none>" ? QString() : stored);
        QCOMPARE(w->mainSettings.passwordUnread, false);
    }

    // Relative report and log names in the ini are the program directory's files, whatever the
    // current directory is when the program starts; the ini keeps the log name as written.
    // "@" stands for the program directory, "#" for another absolute folder.
    void relativePaths_data()
    {
        QTest::addColumn<QString>("logSetting");
        QTest::addColumn<QString>("htmlSetting");
        QTest::addColumn<QString>("logFile");
        QTest::addColumn<QString>("htmlFile");
        // clang-format off
        QTest::newRow("plain names") << "x.log" << "report.htm" << "@x.log" << "@report.htm";
        QTest::newRow("sub-folders") << "logs/x.log" << "rep/r.htm" << "@logs/x.log" << "@rep/r.htm";
        QTest::newRow("dot folder") << "./x.log" << "./r.htm" << "@./x.log" << "@./r.htm";
        QTest::newRow("cyrillic") << "журнал.log" << "отчёт.htm" << "@журнал.log" << "@отчёт.htm";
        QTest::newRow("absolute") << "#abs.log" << "#abs.htm" << "#abs.log" << "#abs.htm";
        // clang-format on
    }
    void relativePaths()
    {
        QFETCH(QString, logSetting);
        QFETCH(QString, htmlSetting);
        QFETCH(QString, logFile);
        QFETCH(QString, htmlFile);
        ProgramDir pd;
        QTemporaryDir elsewhere, other;
        QVERIFY(elsewhere.isValid() && other.isValid());
        QVERIFY(QDir().mkpath(pd.path("logs")) && QDir().mkpath(pd.path("rep")));
        auto place = [&](QString text) {
            if (text.startsWith('@'))
                return pd.path(text.mid(1));
            if (text.startsWith('#'))
                return other.filePath(text.mid(1));
            return text;
        };
        logSetting = place(logSetting);
        logFile = place(logFile);
        htmlSetting = place(htmlSetting);
        htmlFile = place(htmlFile);
        QVERIFY(pd.writeIni("crhtml=true\nlogfile=" + cp1251->fromUnicode(logSetting)
                            + "\nhtmlfile=" + cp1251->fromUnicode(htmlSetting) + "\n"));

        // Started from another directory, which is made current again however the test ends.
        struct CurrentDir
        {
            const QString before = QDir::currentPath();
            ~CurrentDir() { QDir::setCurrent(before); }
        } restore;
        QVERIFY(QDir::setCurrent(elsewhere.path()));
        QString reportPath;
        bool reported = false;
        {
            std::unique_ptr<Mainu> w(new Mainu);
            reportPath = w->mainSettings.htmlFile;
            // The first refresh fails at once; its report follows.
            reported = QTest::qWaitFor([&] { return QFile::exists(htmlFile); }, 15000);
            QCOMPARE(w->ui->logfile->text(), logSetting);
        }
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        QCOMPARE(reportPath, htmlFile);
        QVERIFY(reported);
        const QString log = QString::fromUtf8(readFileBytes(logFile));
        QVERIFY2(log.contains("Perimonitor started#") && log.contains("Perimonitor closed#"),
                 qPrintable(logFile));
        QVERIFY(cp1251->toUnicode(readFileBytes(pd.ini())).contains("logfile=" + logSetting + "\n"));
    }

    // Report and log paths inside the program directory are written relative to it, by the
    // destructor's save and the dialog's OK alike, so that a copy of the directory writes its own
    // log and report; a path elsewhere is written as it stands. "@" stands for the program
    // directory, "#" for another folder; an empty log name leaves the default.
    void copiedDirectoryKeepsItsFiles_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("logStored");
        QTest::addColumn<QString>("reportStored");
        // clang-format off
        QTest::newRow("defaults") << "" << "@zrd_statis.htm" << "Perimonitor.log" << "zrd_statis.htm";
        QTest::newRow("sub-folders") << "@logs/pm.log" << "@rep/r.htm" << "logs/pm.log" << "rep/r.htm";
        QTest::newRow("elsewhere") << "#pm.log" << "#r.htm" << "#pm.log" << "#r.htm";
        // clang-format on
    }
    void copiedDirectoryKeepsItsFiles()
    {
        QFETCH(QString, log);
        QFETCH(QString, report);
        QFETCH(QString, logStored);
        QFETCH(QString, reportStored);
        QTemporaryDir other;
        QVERIFY(other.isValid());
        ProgramDir original;
        const auto place = [&](const ProgramDir &dir, const QString &text) {
            if (text.startsWith('@'))
                return dir.path(text.mid(1));
            if (text.startsWith('#'))
                return other.filePath(text.mid(1));
            return text;
        };
        const bool inside = !logStored.startsWith('#');
        QVERIFY(QDir().mkpath(original.path("logs")) && QDir().mkpath(original.path("rep")));
        QVERIFY(original.writeIni("crhtml=true\n"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            if (!log.isEmpty())
                w->ui->logfile->setText(place(original, log));
            tsets dialog(w.get());
            dialog.findChild<QLineEdit *>("htmlfile")->setText(place(original, report));
            dialog.findChild<QPushButton *>("pushButton")->click();
            QCOMPARE(w->mainSettings.htmlFile, place(original, report));
        }
        const QString ini = cp1251->toUnicode(readFileBytes(original.ini()));
        const auto stored = [&](const QString &text) {
            return text.startsWith('#') ? place(original, text) : text;
        };
        QVERIFY2(ini.contains("\nlogfile=" + stored(logStored) + "\n"), qPrintable(ini));
        QVERIFY2(ini.contains("\nhtmlfile=" + stored(reportStored) + "\n"), qPrintable(ini));

        // The copy, with everything the original holds; its report is made anew.
        ProgramDir copy;
        QDirIterator it(original.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = copy.path(QDir(original.path()).relativeFilePath(from));
            QVERIFY(it.fileInfo().isDir() ? QDir().mkpath(to) : QFile::copy(from, to));
        }
        // The file a directory's run uses for what the ini holds.
        const auto fileOf = [&](const ProgramDir &dir, const QString &text) {
            return text.startsWith('#') ? place(dir, text) : dir.path(text);
        };
        const QString copyReport = fileOf(copy, reportStored);
        const QString originalReport = fileOf(original, reportStored);
        QFile::remove(copyReport);
        QFile::remove(originalReport);
        const QByteArray originalLog = readFileBytes(fileOf(original, logStored));
        QVERIFY(originalLog.contains("Perimonitor closed#"));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.htmlFile, copyReport);
            // The first refresh fails at once; its report follows.
            QVERIFY(QTest::qWaitFor([&] { return QFile::exists(copyReport); }, 15000));
        }
        if (inside) {
            QCOMPARE(readFileBytes(fileOf(original, logStored)), originalLog);
            QVERIFY(!QFile::exists(originalReport));
        }
        // Inside: the copied log and the copy's own run; elsewhere: the one log both write.
        QCOMPARE(readFileBytes(fileOf(copy, logStored)).count("Perimonitor closed#"), 2);
    }

    // A program directory's password belongs to its data source and user: a directory that
    // names another pair starts without it and keeps its own, one that names the same pair
    // shares it. A plain password of an older file moves under its own pair's key.
    void passwordPerSourceAndUser_data()
    {
        QTest::addColumn<QString>("odbc1");
        QTest::addColumn<QString>("user1");
        QTest::addColumn<QString>("odbc2");
        QTest::addColumn<QString>("user2");
        QTest::addColumn<bool>("legacy");
        QTest::addColumn<bool>("shared");
        // clang-format off
        QTest::newRow("same source and user") << "pm_a" << "ivanov" << "pm_a" << "ivanov" << false << true;
        QTest::newRow("other source") << "pm_a" << "ivanov" << "pm_b" << "ivanov" << false << false;
        QTest::newRow("other user") << "pm_a" << "ivanov" << "pm_a" << "petrov" << false << false;
        QTest::newRow("separator inside a name") << "pm/a" << "b" << "pm" << "a/b" << false << false;
        QTest::newRow("legacy, same pair") << "pm_a" << "ivanov" << "pm_a" << "ivanov" << true << true;
        QTest::newRow("legacy, other source") << "pm_a" << "ivanov" << "pm_b" << "ivanov" << true << false;
        // clang-format on
    }
    void passwordPerSourceAndUser()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(QString, odbc1);
        QFETCH(QString, user1);
        QFETCH(QString, odbc2);
        QFETCH(QString, user2);
        QFETCH(bool, legacy);
        QFETCH(bool, shared);
        const QString pid = QString::number(QCoreApplication::applicationPid());
        odbc1 += pid;
        odbc2 += pid;
        const QString firstPw = "first-pw-" + pid, secondPw = "second-pw-" + pid;
        QCOMPARE(storePassword(keyOf(user1, odbc1), QString()), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword(keyOf(user2, odbc2), QString()), PasswordStoreStatus::Ok);

        ProgramDir first;
        QVERIFY(first.writeIni(
            QByteArray(), "user=" + user1.toUtf8() + (legacy ? "\npassword=" + firstPw.toUtf8() : "") + "\n",
            odbc1.toUtf8()));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            if (!legacy) {
                w->mainSettings.password = firstPw;
                w->writeDatabaseConfig();
            }
        }
        QCOMPARE(iniValue(first.ini(), "password"), QString());

        ProgramDir second;
        QVERIFY(second.writeIni(QByteArray(), "user=" + user2.toUtf8() + "\n", odbc2.toUtf8()));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, shared ? firstPw : QString());
            w->mainSettings.password = secondPw;
            w->writeDatabaseConfig();
        }

        first.makeCurrent();
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, shared ? secondPw : firstPw);
        }
        second.makeCurrent();
        {
            std::unique_ptr<Mainu> w(new Mainu);
            QCOMPARE(w->mainSettings.password, secondPw);
        }
        storePassword(keyOf(user1, odbc1), QString());
        storePassword(keyOf(user2, odbc2), QString());
    }

private:
    // Every key of the file outside the window geometry, as the file names it, with its default
    // and another value; "@" stands for the program directory.
    struct KeyCase
    {
        const char *group;
        const char *key;
        QVariant byDefault;
        QVariant other;
    };
    static const QVector<KeyCase> &keyCases()
    {
        static const QVector<KeyCase> cases = {
            {"database", "odbc", "zrd", "archive-2"},
            {"database", "user", "zrd", "оператор"},
            {"database", "password", "", "round-trip-pw"},
            {"global", "min_tray", false, true},
            {"global", "crhtml", false, true},
            {"global", "htmlfile", "@zrd_statis.htm", "@rep/r.htm"},
            {"global", "autoupd", 15, 7},
            {"global", "autoupdunit", 1, 2},
            {"global", "period", 2, 5},
            {"global", "periodunit", 2, 3},
            {"global", "maxdxt", 16, 30},
            {"global", "dxtunit", 1, 2},
            {"global", "viewtype", 1, 0},
            {"global", "scale", 100, 40},
            {"global", "tab", 1, 3},
            {"global", "onlynodata", false, true},
            {"global", "writelog", true, false},
            {"global", "logfile", "@Perimonitor.log", "@logs/pm.log"},
            {"global", "limitelog", true, false},
            {"global", "logsize", 300, 500},
            {"global", "chcolor", 1, 0},
            {"global", "htmhead", true, false},
            {"global", "clmn1", 1, 3},
            {"global", "clmn2", 1, 4},
            {"global", "c_green", "#00ff00", "#123456"},
            {"global", "c_yellow", "#ffff00", "#234567"},
            {"global", "c_red", "#ff0000", "#345678"},
            {"global", "c_azure", "#00ffff", "#456789"},
            {"global", "c_gray", "#c0c0c0", "#56789a"},
        };
        return cases;
    }
    // The widget or setting that holds a key's value in the window, as text.
    static QString shown(Mainu *w, const QString &key)
    {
        const MainSettings &m = w->mainSettings;
        const QMap<QString, QString> fields{{"odbc", m.odbc},
                                            {"user", m.user},
                                            {"password", m.password},
                                            {"min_tray", m.min_tray ? "true" : "false"},
                                            {"crhtml", m.crhtml ? "true" : "false"},
                                            {"htmlfile", m.htmlFile}};
        if (fields.contains(key))
            return fields.value(key);
        if (key == "tab")
            return QString::number(w->tabPages->currentPage());
        if (key == "logfile")
            return programFilePath(w->ui->logfile->text());
        QWidget *widget = w->findChild<QWidget *>(widgetName(key));
        if (auto *spin = qobject_cast<QSpinBox *>(widget))
            return QString::number(spin->value());
        if (auto *combo = qobject_cast<QComboBox *>(widget))
            return QString::number(combo->currentIndex());
        if (auto *slider = qobject_cast<QSlider *>(widget))
            return QString::number(slider->value());
        if (auto *check = qobject_cast<QCheckBox *>(widget))
            return check->isChecked() ? "true" : "false";
        if (key.startsWith("c_") && widget)
            return swatch(widget).name();
        return "<no widget for " + key + ">";
    }
    static void put(Mainu *w, const QString &key, const QString &value)
    {
        MainSettings &m = w->mainSettings;
        if (key == "odbc")
            m.odbc = value;
        else if (key == "user")
            m.user = value;
        else if (key == "password")
            m.password = value;
        else if (key == "min_tray")
            m.min_tray = value == "true";
        else if (key == "crhtml")
            m.crhtml = value == "true";
        else if (key == "htmlfile")
            w->setHtmlFile(value);
        else if (key == "tab")
            w->tabPages->setCurrentPage(value.toInt());
        else if (key == "logfile")
            w->ui->logfile->setText(value);
        else if (key.startsWith("c_"))
            w->setSwatchColor(w->findChild<QWidget *>(key), QColor(value));
        else if (auto *spin = w->findChild<QSpinBox *>(widgetName(key)))
            spin->setValue(value.toInt());
        else if (auto *combo = w->findChild<QComboBox *>(widgetName(key)))
            combo->setCurrentIndex(value.toInt());
        else if (auto *slider = w->findChild<QSlider *>(widgetName(key)))
            slider->setValue(value.toInt());
        else if (auto *check = w->findChild<QCheckBox *>(widgetName(key)))
            check->setChecked(value == "true");
    }
    static QString widgetName(const QString &key)
    {
        const QMap<QString, QString> names{
            {"autoupdunit", "updunit"}, {"period", "per"}, {"periodunit", "perunit"}, {"scale", "scale1"}};
        return names.value(key, key);
    }
    static QString inDir(const QString &dir, const QVariant &value)
    {
        const QString text = value.toString();
        return text.startsWith('@') ? dir + text.mid(1) : text;
    }

private slots:
    // The table of the program's keys is the one above, in its order.
    void keyTableComplete()
    {
        const QVector<SettingKeyInfo> &table = settingKeys();
        QCOMPARE(table.size(), keyCases().size());
        ProgramDir pd;
        for (int i = 0; i < table.size(); ++i) {
            QCOMPARE(int(table.at(i).id), i);
            QCOMPARE(QString(table.at(i).group), QString(keyCases().at(i).group));
            QCOMPARE(QString(table.at(i).name), QString(keyCases().at(i).key));
            const QVariant fallback = settingDefault(table.at(i).id);
            const QString got = table.at(i).type == SettingType::Colour ? QColor(fallback.toString()).name()
                                                                        : fallback.toString();
            QCOMPARE(got, inDir(pd.path(), keyCases().at(i).byDefault));
        }
    }

    // A value other than its default, put where the window keeps it, goes through the program's
    // own saves (the dialog's and the close's) into the file and comes back through its own load,
    // while every other key keeps its default.
    void everyKeyRoundTrip_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < keyCases().size(); ++i)
            QTest::newRow(keyCases().at(i).key) << i;
    }
    void everyKeyRoundTrip()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(int, row);
        const KeyCase &c = keyCases().at(row);
        ProgramDir pd;
        const QString dir = startDir(pd);
        if (thisStart() > 1) {
            std::unique_ptr<Mainu> w(new Mainu);
            for (const KeyCase &k : keyCases())
                QCOMPARE(shown(w.get(), k.key), inDir(dir, &k == &c ? k.other : k.byDefault));
            return;
        }
        const QString storeKey = databasePasswordKey("zrd", "zrd");
        QCOMPARE(storePassword(storeKey, QString()), PasswordStoreStatus::Ok);
        QVERIFY(QDir().mkpath(pd.path("rep")) && QDir().mkpath(pd.path("logs")));
        {
            std::unique_ptr<Mainu> w(new Mainu);
            for (const KeyCase &k : keyCases())
                QCOMPARE(shown(w.get(), k.key), inDir(dir, k.byDefault));
            put(w.get(), c.key, inDir(dir, c.other));
            QCOMPARE(shown(w.get(), c.key), inDir(dir, c.other));
            w->writeDatabaseConfig();
        }
        const QByteArray failure = startAgain(pd, 2);
        QVERIFY2(failure.isEmpty(), failure.constData());
        // The key reached the disk under its own name.
        QVERIFY2(iniValue(pd.ini(), c.key) != "<missing>", c.key);
        storePassword(storeKey, QString());
    }

    void htmlPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("base");
        // clang-format off
        QTest::newRow("windows path") << "D:\\rep\\a.htm" << "D:/rep/a.htm" << "D:/rep/a";
        QTest::newRow("dot in a directory") << "D:/my.dir/report" << "D:/my.dir/report" << "D:/my.dir/report";
        QTest::newRow("only an extension") << ".htm" << ".htm" << "";
        QTest::newRow("two dots") << "/r/a.b.htm" << "/r/a.b.htm" << "/r/a.b";
        QTest::newRow("no dot") << "report" << "report" << "report";
        // clang-format on
    }
    void htmlPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, file);
        QFETCH(QString, base);
        ProgramDir pd;
        QVERIFY(pd.writeIni());
        std::unique_ptr<Mainu> w(new Mainu);
        w->setHtmlFile(path);
        QCOMPARE(w->mainSettings.htmlFile, file);
        QCOMPARE(w->mainSettings.htmlBase, base);
    }
};

QTEST_MAIN(TestMainConfig)
#include "tst_mainconfig.moc"
