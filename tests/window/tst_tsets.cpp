// The settings dialog over a real main window: the data-source list of a private ODBC
// configuration, the separator rule, and what OK and Отмена do to the window, the ini file
// and the credential store (the Secret Service of the test session).
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextCodec>
#include <QtTest>

#include <qt5keychain/keychain.h>

#include "passwordstore.h"
#include "trayfixture.h"
#include "tsets.h"

namespace {
// Heading items in the data-source list: UH comes before the user sources and SH before the system
// ones. Going by the opening rows, each heading appears only when its group has sources.
const QString UH = QStringLiteral("--------------- ПОЛЬЗОВАТЕЛЬСКИЕ ---------------");
const QString SH = QStringLiteral("--------------- СИСТЕМНЫЕ ---------------");

// The value of key in [group] as the file holds it (windows-1251), without QSettings' cache.
QString iniValue(const QString &path, const QString &group, const QString &key)
{
    // Decodes the raw bytes as windows-1251, so Cyrillic values compare as the file stores them,
    // not as a cached QSettings would report them.
    const QString text = QTextCodec::codecForName("windows-1251")->toUnicode(readFileBytes(path));
    QString current;
    // Splits on '\n' and trims, so CRLF line ends still match. A line is a section header only
    // when it is bracketed at both ends, and the first matching key in the group wins.
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']')))
            current = line.mid(1, line.size() - 2);
        else if (current == group && line.startsWith(key + QLatin1Char('='))) {
            // The text after "key=", with one pair of enclosing double quotes removed. For
            // example, "D:/x.htm" in quotes gives D:/x.htm; nothing inside is unescaped.
            QString value = line.mid(key.size() + 1);
            if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    // Kept apart from an empty value. A key that is present but empty returns an empty string,
    // which okSaves relies on for the password key.
    return QStringLiteral("<missing>");
}

// The password stored for a data source and user; "<none>" when there is none.
QString storedPassword(const QString &source, const QString &user)
{
    QKeychain::ReadPasswordJob job(QStringLiteral("Perimonitor"));
    // The job lives on the stack. Turning auto-delete off stops QtKeychain from deleting it after
    // finished while this function still uses it.
    job.setAutoDelete(false);
    job.setKey(databasePasswordKey(source, user));
    QEventLoop loop;
    // Connected before start, so the local loop ends on this job's finished signal, however soon
    // the job completes.
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    // A missing entry and any other failure give different texts, so a failed compare shows which
    // of the two happened.
    if (job.error() == QKeychain::EntryNotFound)
        return QStringLiteral("<none>");
    if (job.error() != QKeychain::NoError)
        return QStringLiteral("<error: %1>").arg(job.errorString());
    return job.textData();
}

// Every item text in list order, headings included.
QStringList items(const QComboBox *box)
{
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}
} // namespace

class tst_tsets : public QObject
{
    Q_OBJECT

    TrayFixture fixture;
    // The ODBC environment and window are the fixture's. dbFile is the SQLite file that every
    // configured source points at; no case here queries it.
    OdbcTestEnv *env = nullptr;
    Mainu *window = nullptr;
    QString dbFile;

    QString ini() const { return fixture.ini(); }

    // Replaces the user and system lists of the private ODBC configuration. QVERIFY2 in a helper
    // only returns from the helper: the case is marked failed, but the caller goes on.
    void setSources(const QStringList &user, const QStringList &system)
    {
        QVERIFY2(env->setSqliteSources(user, system, dbFile), qPrintable(env->errorString()));
    }

    // Looks a widget up by object name. qFatal ends the whole run when the name is missing,
    // because every caller dereferences the result unchecked.
    template <typename T>
    static T *child(tsets &dialog, const char *name)
    {
        T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
        if (!widget)
            qFatal("the dialog has no %s", name);
        return widget;
    }

    // Sets the window's settings directly, without the ini. Each case then starts from a known
    // state, whatever earlier OK clicks wrote.
    void setSaved(const QString &odbc, const QString &user, const QString &password, bool minTray,
                  bool crhtml, const QString &htmlFile)
    {
        MainSettings &s = window->mainSettings;
        s.odbc = odbc;
        s.user = user;
        s.password = password;
        // As read at start-up: the password is that pair's.
        s.passwordOdbc = odbc;
        s.passwordUser = user;
        s.passwordUnread = false;
        s.min_tray = minTray;
        s.crhtml = crhtml;
        window->setHtmlFile(htmlFile);
    }

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(fixture.start(&why), qPrintable(why));
        env = fixture.env;
        window = fixture.window;
        dbFile = env->createSqliteFile(QStringLiteral("empty.db"),
                                       QStringLiteral("create table t(a integer);"));
        QVERIFY(!dbFile.isEmpty());
    }

    void cleanupTestCase() { fixture.stop(); }

    // Sources are given unsorted and expected sorted. For example, {"ub","ua"} with {"sa"} gives
    // UH, ua, ub, SH, sa, with index 1 (ua) selected. A saved name matches ignoring case but
    // selects the listed spelling: MAIN selects Main at 2.
    void opening_data()
    {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("system");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QStringList>("expectedItems");
        QTest::addColumn<int>("expectedIndex");

        // clang-format off
        QTest::newRow("nothing saved, both groups: first user source")
            << QStringList{"ub", "ua"} << QStringList{"sa"} << QString()
            << QStringList{UH, "ua", "ub", SH, "sa"} << 1;
        QTest::newRow("nothing saved, only system sources: first system source")
            << QStringList{} << QStringList{"s2", "s1"} << QString() << QStringList{SH, "s1", "s2"} << 1;
        // No sources and nothing saved leave the list empty with index -1, so OK then saves an
        // empty source.
        QTest::newRow("no sources, nothing saved: nothing selected")
            << QStringList{} << QStringList{} << QString() << QStringList{} << -1;
        QTest::newRow("saved source found ignoring case")
            << QStringList{"Arch", "Main"} << QStringList{} << QString("MAIN")
            << QStringList{UH, "Arch", "Main"} << 2;
        QTest::newRow("saved system source")
            << QStringList{"u1"} << QStringList{"Sys1"} << QString("sys1") << QStringList{UH, "u1", SH, "Sys1"} << 3;
        // An unlisted saved name is appended after the system group, with no heading of its own.
        QTest::newRow("saved source not listed: kept as the last item")
            << QStringList{"Arch"} << QStringList{"s1"} << QString("Driver={SQLite3};Database=/x.db")
            << QStringList{UH, "Arch", SH, "s1", "Driver={SQLite3};Database=/x.db"} << 4;
        // With nothing listed there are no headings, so the saved name is the only item, at 0.
        QTest::newRow("saved source, machine lists none")
            << QStringList{} << QStringList{} << QString("zrd") << QStringList{"zrd"} << 0;
        // clang-format on
    }

    // The list the dialog opens with, the item it selects, and what OK then saves.
    void opening()
    {
        QFETCH(QStringList, user);
        QFETCH(QStringList, system);
        QFETCH(QString, saved);
        QFETCH(QStringList, expectedItems);
        QFETCH(int, expectedIndex);
        setSources(user, system);
        setSaved(saved, QStringLiteral("u"), QString(), false, false, QStringLiteral("/r/a.htm"));

        // The constructor reads the configuration and the window's settings, so setSources and
        // setSaved must come first.
        tsets dialog(window);
        QComboBox *odbcs = child<QComboBox>(dialog, "odbcs");
        QCOMPARE(items(odbcs), expectedItems);
        QCOMPARE(odbcs->currentIndex(), expectedIndex);
        // The expected text, empty when nothing is selected. This is also what OK must store in
        // the settings and write to the ini.
        const QString shown = expectedIndex < 0 ? QString() : expectedItems.at(expectedIndex);
        QCOMPARE(odbcs->currentText(), shown);

        // Throughout, pushButton is OK and pushButton_2 is Отмена. result() confirms the click
        // went through acceptance.
        child<QPushButton>(dialog, "pushButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(window->mainSettings.odbc, shown);
        QCOMPARE(iniValue(ini(), QStringLiteral("database"), QStringLiteral("odbc")), shown);
    }

    // Whatever moves the selection, it never rests on a heading line; stepping up from the first
    // system source lands on its heading and is moved straight back.
    void separatorRule_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("expected");
        // clang-format off
        QTest::newRow("choose user heading") << 0 << 0 << 1;
        QTest::newRow("choose system heading") << 3 << 0 << 4;
        // Up from rs1 at 4 reaches SH at 3 and is put back to 4, not moved on to rb. Down from rb
        // at 2 skips SH and lands on 4.
        QTest::newRow("Up from the first system source") << 4 << int(Qt::Key_Up) << 4;
        QTest::newRow("Down from the last user source") << 2 << int(Qt::Key_Down) << 4;
        QTest::newRow("Up from the first user source") << 1 << int(Qt::Key_Up) << 1;
        QTest::newRow("Up within the user sources") << 2 << int(Qt::Key_Up) << 1;
        QTest::newRow("Home") << 5 << int(Qt::Key_Home) << 1;
        // clang-format on
    }

    void separatorRule()
    {
        QFETCH(int, start);
        QFETCH(int, key);
        QFETCH(int, expected);
        setSources({"ra", "rb"}, {"rs1", "rs2"});
        setSaved(QString(), QString(), QString(), false, false, QString());
        tsets dialog(window);
        QComboBox *odbcs = child<QComboBox>(dialog, "odbcs");
        QCOMPARE(items(odbcs), (QStringList{UH, "ra", "rb", SH, "rs1", "rs2"}));
        odbcs->setCurrentIndex(start);
        if (key)
            QTest::keyClick(odbcs, Qt::Key(key));
        QCOMPARE(odbcs->currentIndex(), expected);
        // Every index in turn, headings included, is set directly; none may leave a heading as the
        // current text.
        for (int i = 0; i < odbcs->count(); ++i) {
            odbcs->setCurrentIndex(i);
            QVERIFY(odbcs->currentText() != UH && odbcs->currentText() != SH);
        }
    }

    // OK copies every field into the window and writes the ini file; the password goes into the
    // credential store and the file keeps an empty password key.
    void okSaves()
    {
        setSources({"Archive", "Main"}, {});
        setSaved(QStringLiteral("Archive"), QStringLiteral("zrd"), QStringLiteral("old"), false, false,
                 QStringLiteral("/old/r.htm"));
        // Made unique per run with the process id, so a password left in the store by an earlier
        // run cannot pass the final compare. The ASCII tail "secret" is searched for in the ini
        // later.
        const QString password = QStringLiteral("Пароль-%1-secret").arg(QCoreApplication::applicationPid());

        tsets dialog(window);
        // Index 2 is Main: UH at 0, Archive at 1.
        child<QComboBox>(dialog, "odbcs")->setCurrentIndex(2);
        child<QLineEdit>(dialog, "usr")->setText(QStringLiteral("оператор"));
        child<QLineEdit>(dialog, "psw")->setText(password);
        child<QCheckBox>(dialog, "min_tray")->setChecked(true);
        child<QCheckBox>(dialog, "crhtml")->setChecked(true);
        // A drive letter makes no absolute path here: the name is the program directory's.
        child<QLineEdit>(dialog, "htmlfile")->setText(QStringLiteral("D:\\отчёты\\zrd.htm"));
        // Backslashes become slashes before the name is resolved. D:\отчёты\zrd.htm is expected as
        // the program directory's D:/отчёты/zrd.htm.
        const QString saved = fixture.program.path(QStringLiteral("D:/отчёты/zrd.htm"));
        child<QPushButton>(dialog, "pushButton")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));

        const MainSettings &s = window->mainSettings;
        QCOMPARE(s.odbc, QStringLiteral("Main"));
        QCOMPARE(s.user, QStringLiteral("оператор"));
        QCOMPARE(s.password, password);
        QVERIFY(s.min_tray);
        QVERIFY(s.crhtml);
        QCOMPARE(s.htmlFile, saved);
        // The base name is the file name without its .htm extension.
        QCOMPARE(s.htmlBase, fixture.program.path(QStringLiteral("D:/отчёты/zrd")));

        QCOMPARE(iniValue(ini(), "database", "odbc"), QStringLiteral("Main"));
        QCOMPARE(iniValue(ini(), "database", "user"), QStringLiteral("оператор"));
        // The key is present but empty, not "<missing>".
        QCOMPARE(iniValue(ini(), "database", "password"), QString());
        QCOMPARE(iniValue(ini(), "global", "min_tray"), QStringLiteral("true"));
        QCOMPARE(iniValue(ini(), "global", "crhtml"), QStringLiteral("true"));
        // Inside the program directory, the file keeps the name relative to it.
        QCOMPARE(iniValue(ini(), "global", "htmlfile"), QStringLiteral("D:/отчёты/zrd.htm"));
        // The raw file is searched for the password as UTF-8, as windows-1251 and by its ASCII
        // tail, so no encoding of it may reach the ini.
        const QByteArray bytes = readFileBytes(ini());
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(QTextCodec::codecForName("windows-1251")->fromUnicode(password)));
        QVERIFY(!bytes.contains("secret"));
        QCOMPARE(storedPassword(QStringLiteral("Main"), QStringLiteral("оператор")), password);

        // Reopened, the dialog shows what OK saved.
        tsets again(window);
        QCOMPARE(child<QComboBox>(again, "odbcs")->currentText(), QStringLiteral("Main"));
        QCOMPARE(child<QLineEdit>(again, "usr")->text(), QStringLiteral("оператор"));
        // The reopened dialog fills the password field from the saved settings, and its echo mode
        // still hides the text.
        QCOMPARE(child<QLineEdit>(again, "psw")->text(), password);
        QCOMPARE(child<QLineEdit>(again, "psw")->echoMode(), QLineEdit::Password);
        QVERIFY(child<QCheckBox>(again, "min_tray")->isChecked());
        QVERIFY(child<QCheckBox>(again, "crhtml")->isChecked());
        QCOMPARE(child<QLineEdit>(again, "htmlfile")->text(), saved);
    }

    // Отмена after editing changes neither the window nor the file nor the store.
    void cancelDiscards()
    {
        setSources({"Archive", "Main"}, {});
        setSaved(QStringLiteral("Archive"), QStringLiteral("zrd"), QStringLiteral("kept-pw"), false, true,
                 QStringLiteral("/keep/r.htm"));
        // Where a start-up read it from (OK writes no password the field was not edited for).
        QCOMPARE(storePassword(databasePasswordKey(QStringLiteral("Archive"), QStringLiteral("zrd")),
                               QStringLiteral("kept-pw")),
                 PasswordStoreStatus::Ok);
        {
            // A first dialog closed with OK writes the ini from these settings, so before is the
            // file exactly as OK leaves it. The block destroys that dialog before the next one
            // opens.
            tsets first(window);
            child<QPushButton>(first, "pushButton")->click();
        }
        const QByteArray before = readFileBytes(ini());
        QCOMPARE(storedPassword(QStringLiteral("Archive"), QStringLiteral("zrd")), QStringLiteral("kept-pw"));

        tsets dialog(window);
        // Index 2 is Main. Every field is changed so that any leak through Отмена would show.
        child<QComboBox>(dialog, "odbcs")->setCurrentIndex(2);
        child<QLineEdit>(dialog, "usr")->setText(QStringLiteral("other"));
        child<QLineEdit>(dialog, "psw")->setText(QStringLiteral("typed"));
        child<QCheckBox>(dialog, "min_tray")->setChecked(true);
        child<QCheckBox>(dialog, "crhtml")->setChecked(false);
        child<QLineEdit>(dialog, "htmlfile")->setText(QStringLiteral("/typed.htm"));
        child<QPushButton>(dialog, "pushButton_2")->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));

        const MainSettings &s = window->mainSettings;
        QCOMPARE(s.odbc, QStringLiteral("Archive"));
        QCOMPARE(s.user, QStringLiteral("zrd"));
        QCOMPARE(s.password, QStringLiteral("kept-pw"));
        QVERIFY(!s.min_tray);
        QVERIFY(s.crhtml);
        QCOMPARE(s.htmlFile, QStringLiteral("/keep/r.htm"));
        // Compared byte for byte, so Отмена may not rewrite the file even with the same content.
        QCOMPARE(readFileBytes(ini()), before);
        QCOMPARE(storedPassword(QStringLiteral("Archive"), QStringLiteral("zrd")), QStringLiteral("kept-pw"));

        tsets again(window);
        QCOMPARE(child<QLineEdit>(again, "usr")->text(), QStringLiteral("zrd"));
        QCOMPARE(child<QLineEdit>(again, "psw")->text(), QStringLiteral("kept-pw"));
        QCOMPARE(child<QLineEdit>(again, "htmlfile")->text(), QStringLiteral("/keep/r.htm"));
    }

    // The file name, its label and Выбрать follow crhtml, from the start and on every change;
    // disabled they keep their text, and OK saves the file name all the same.
    void reportWidgetsFollowCheckBox_data()
    {
        QTest::addColumn<bool>("savedOn");
        // clang-format off
        QTest::newRow("saved on") << true;
        QTest::newRow("saved off") << false;
        // clang-format on
    }

    void reportWidgetsFollowCheckBox()
    {
        QFETCH(bool, savedOn);
        setSources({}, {});
        setSaved(QString(), QString(), QString(), false, savedOn, QStringLiteral("/rep/z.htm"));
        tsets dialog(window);
        QCheckBox *crhtml = child<QCheckBox>(dialog, "crhtml");
        // The report file widgets: its label, the name field and Выбрать (pushButton_3).
        const QList<QWidget *> fileWidgets{child<QLabel>(dialog, "label_4"),
                                           child<QLineEdit>(dialog, "htmlfile"),
                                           child<QPushButton>(dialog, "pushButton_3")};
        QCOMPARE(crhtml->isChecked(), savedOn);
        for (QWidget *w : fileWidgets)
            QCOMPARE(w->isEnabled(), savedOn);
        // Toggled away from the saved state, so the enabled state must follow in both directions.
        crhtml->setChecked(!savedOn);
        for (QWidget *w : fileWidgets)
            QCOMPARE(w->isEnabled(), !savedOn);
        // Both rows end unchecked. A disabled field still takes text set from code, and OK saves
        // that name even though crhtml is off.
        crhtml->setChecked(false);
        child<QLineEdit>(dialog, "htmlfile")->setText(QStringLiteral("C:\\new\\r.html"));
        child<QPushButton>(dialog, "pushButton")->click();
        QVERIFY(!window->mainSettings.crhtml);
        // C:\new\r.html is resolved under the program directory, and the ini stores it relative to
        // that directory as C:/new/r.html.
        QCOMPARE(window->mainSettings.htmlFile, fixture.program.path(QStringLiteral("C:/new/r.html")));
        QCOMPARE(iniValue(ini(), "global", "htmlfile"), QStringLiteral("C:/new/r.html"));
        QCOMPARE(iniValue(ini(), "global", "crhtml"), QStringLiteral("false"));
    }

    // Выбрать opens the file chooser on the HTML filter; a chosen file replaces the name, a
    // cancelled chooser keeps it.
    void chooseReportFile_data()
    {
        QTest::addColumn<bool>("accept");
        // clang-format off
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
        // clang-format on
    }

    void chooseReportFile()
    {
        QFETCH(bool, accept);
        setSources({}, {});
        setSaved(QString(), QString(), QString(), false, true, QStringLiteral("/old/r.htm"));
        // An absolute name inside the program directory, with a Cyrillic file name.
        const QString chosen = fixture.program.path(QStringLiteral("отчёт.htm"));
        tsets dialog(window);
        QString caption, filter;
        bool seen = false;
        QTimer poll;
        // The chooser runs its own modal loop inside the click, so only a timer can reach it. The
        // timer polls until the chooser is the active modal widget and then stops, so it acts
        // once.
        connect(&poll, &QTimer::timeout, [&] {
            auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!chooser)
                return;
            poll.stop();
            seen = true;
            caption = chooser->windowTitle();
            filter = chooser->selectedNameFilter();
            if (accept) {
                // Typed into the chooser's file name field, as a user would.
                if (QLineEdit *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))) {
                    name->setText(chosen);
                    static_cast<QDialog *>(chooser)->accept();
                } else {
                    chooser->reject();
                }
            } else {
                chooser->reject();
            }
        });
        poll.start(20);
        child<QPushButton>(dialog, "pushButton_3")->click();
        // seen shows the chooser opened at all; otherwise the empty caption and filter would fail
        // less clearly.
        QVERIFY(seen);
        QCOMPARE(caption, QStringLiteral("Выберите имя html-файла"));
        QCOMPARE(filter, QStringLiteral("HTML-файлы (*.htm *.html)"));
        QCOMPARE(child<QLineEdit>(dialog, "htmlfile")->text(),
                 accept ? chosen : QStringLiteral("/old/r.htm"));
        // Choosing only edits the field; the window's settings change on OK alone.
        QCOMPARE(window->mainSettings.htmlFile, QStringLiteral("/old/r.htm"));
    }

    // A relative report name typed in the dialog is the program directory's file, as it is when
    // read from the ini; an absolute one stays as typed. The ini keeps a file of the program
    // directory relative to it, whether typed so or absolute.
    void relativeReportName_data()
    {
        // An '@' prefix marks a path inside the program directory and is expanded at run time. For
        // example, rep\r.htm is expected as the program directory's rep/r.htm in the settings,
        // with rep/r.htm in the ini.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("stored");
        // clang-format off
        QTest::newRow("name") << "r.htm" << "@r.htm" << "r.htm";
        QTest::newRow("sub-folder, backslash") << "rep\\r.htm" << "@rep/r.htm" << "rep/r.htm";
        QTest::newRow("absolute inside") << "@rep/r.htm" << "@rep/r.htm" << "rep/r.htm";
        QTest::newRow("absolute") << "/srv/rep/r.htm" << "/srv/rep/r.htm" << "/srv/rep/r.htm";
        // A leading backslash makes an absolute path once converted: \srv\r.htm becomes
        // /srv/r.htm, and the ini keeps it whole.
        QTest::newRow("absolute, backslashes") << "\\srv\\r.htm" << "/srv/r.htm" << "/srv/r.htm";
        QTest::newRow("empty") << "" << "" << "";
        // clang-format on
    }
    void relativeReportName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        QFETCH(QString, stored);
        if (typed.startsWith('@'))
            typed = fixture.program.path(typed.mid(1));
        if (saved.startsWith('@'))
            saved = fixture.program.path(saved.mid(1));
        setSources({}, {});
        setSaved(QString(), QString(), QString(), false, true, QStringLiteral("/old/r.htm"));
        tsets dialog(window);
        child<QLineEdit>(dialog, "htmlfile")->setText(typed);
        child<QPushButton>(dialog, "pushButton")->click();
        QCOMPARE(window->mainSettings.htmlFile, saved);
        QCOMPARE(iniValue(ini(), "global", "htmlfile"), stored);
    }

    // Enter typed in a field presses no button: the file chooser does not open and the dialog
    // neither accepts nor rejects, whether Выбрать is enabled or not.
    void enterPressesNoButton_data()
    {
        // field is the object name of the edit that receives the keys; key is either Return or
        // keypad Enter.
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("reportOn");
        QTest::addColumn<int>("key");
        // clang-format off
        QTest::newRow("password, report on, Return") << "psw" << true << int(Qt::Key_Return);
        QTest::newRow("password, report on, keypad Enter") << "psw" << true << int(Qt::Key_Enter);
        QTest::newRow("password, report off") << "psw" << false << int(Qt::Key_Return);
        QTest::newRow("user, report on") << "usr" << true << int(Qt::Key_Return);
        QTest::newRow("file name, report on") << "htmlfile" << true << int(Qt::Key_Return);
        // clang-format on
    }
    void enterPressesNoButton()
    {
        QFETCH(QString, field);
        QFETCH(bool, reportOn);
        QFETCH(int, key);
        setSources({"Archive"}, {});
        setSaved(QStringLiteral("Archive"), QStringLiteral("zrd"), QStringLiteral("kept"), false, reportOn,
                 QStringLiteral("/keep/r.htm"));
        // setSaved writes no file, so before is whatever earlier cases left. Enter must leave it
        // unchanged.
        const QByteArray before = readFileBytes(ini());

        tsets dialog(window);
        QLineEdit *edit = child<QLineEdit>(dialog, field.toLatin1().constData());
        QString chooserTitle;
        QTimer poll;
        // Any chooser that Enter opens is recorded and rejected at once, so a wrong press cannot
        // block. An empty title shows that none opened.
        connect(&poll, &QTimer::timeout, [&] {
            if (auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
                chooserTitle = chooser->windowTitle();
                chooser->reject();
            }
        });
        poll.start(20);
        bool stillOpen = false;
        QString passwordAfter;
        QStringList defaults;
        // Queued to run inside exec's loop, once the dialog is shown modally. It ends by clicking
        // Отмена so that exec returns.
        QTimer::singleShot(0, &dialog, [&] {
            edit->setFocus();
            QTest::keyClicks(edit, QStringLiteral("x"));
            QTest::keyClick(edit, Qt::Key(key));
            // Gives an accept or a chooser set off by the key time to happen before the dialog's
            // state is read.
            QTest::qWait(200);
            stillOpen = dialog.isVisible();
            // In the psw rows, an OK reached through Enter would copy the edited field, ending in
            // x, into the window's password.
            passwordAfter = window->mainSettings.password;
            // A default button would take Enter, so none may be marked default.
            for (QPushButton *b : dialog.findChildren<QPushButton *>())
                if (b->isDefault())
                    defaults << b->objectName();
            child<QPushButton>(dialog, "pushButton_2")->click();
        });
        const int result = dialog.exec();
        poll.stop();
        QCOMPARE(chooserTitle, QString());
        QVERIFY(stillOpen);
        QCOMPARE(defaults, QStringList());
        QCOMPARE(passwordAfter, QStringLiteral("kept"));
        QCOMPARE(result, int(QDialog::Rejected));
        // The typed x reached the edit, which shows the keys were delivered to the focused field.
        QCOMPARE(edit->text().endsWith('x'), true);
        QCOMPARE(readFileBytes(ini()), before);
    }

    // A long data source (a connection string, or a megabyte from a hand-written ini) does not
    // widen the dialog past the screen: OK and Отмена stay on it, and the name is kept whole.
    void longSourceFitsTheScreen_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("save");
        const QString connection = QStringLiteral("DRIVER={PostgreSQL Unicode};SERVER=archive.example.org;"
                                                  "PORT=5432;DATABASE=waveforms;SSLMODE=disable;");
        // clang-format off
        QTest::newRow("ordinary name") << QStringLiteral("zrd-archive") << true;
        QTest::newRow("connection string of 200") << (connection + QString(200 - connection.size(), 'x')) << true;
        // "DSN=" followed by 1 << 20 y characters, so 1,048,580 characters in all.
        QTest::newRow("a megabyte") << (QStringLiteral("DSN=") + QString(1 << 20, 'y')) << true;
        // clang-format on
    }
    void longSourceFitsTheScreen()
    {
        QFETCH(QString, source);
        QFETCH(bool, save);
        setSources({"Archive"}, {});
        setSaved(source, QStringLiteral("u"), QString(), false, true, QStringLiteral("/r/a.htm"));
        tsets dialog(window);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        qInfo("dialog %d px wide on a screen %d px wide", dialog.frameGeometry().width(), screen.width());
        // frameGeometry includes the window frame and is compared with the screen's available
        // area.
        QVERIFY(dialog.frameGeometry().width() <= screen.width());
        for (const char *name : {"pushButton", "pushButton_2"}) {
            QPushButton *button = child<QPushButton>(dialog, name);
            // Each button's rectangle in global coordinates must lie wholly inside the available
            // area.
            const QRect onScreen(button->mapToGlobal(QPoint(0, 0)), button->size());
            QVERIFY2(screen.contains(onScreen), name);
        }
        QComboBox *odbcs = child<QComboBox>(dialog, "odbcs");
        // The unlisted saved source comes after Archive with no SH heading, because no system
        // sources exist.
        QCOMPARE(items(odbcs), (QStringList{UH, "Archive", source}));
        QCOMPARE(odbcs->currentText(), source);
        // The other source and back: the long one is still there to choose.
        odbcs->setCurrentIndex(1);
        odbcs->setCurrentIndex(2);
        QCOMPARE(odbcs->currentText(), source);
        if (!save)
            return;
        child<QPushButton>(dialog, "pushButton")->click();
        QCOMPARE(window->mainSettings.odbc, source);
        QCOMPARE(iniValue(ini(), QStringLiteral("database"), QStringLiteral("odbc")), source);
    }

    void languageChangeSetsTexts()
    {
        setSources({}, {});
        tsets dialog(window);
        QCOMPARE(dialog.objectName(), QStringLiteral("tsets"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки"));
        QVERIFY(dialog.isModal());
        QCOMPARE(dialog.windowModality(), Qt::ApplicationModal);
        QLabel *label = child<QLabel>(dialog, "label");
        QPushButton *cancel = child<QPushButton>(dialog, "pushButton_2");
        // The texts are overwritten first, so finding them again after LanguageChange shows that
        // retranslation sets them.
        label->setText(QStringLiteral("x"));
        cancel->setText(QStringLiteral("y"));
        dialog.setWindowTitle(QStringLiteral("z"));
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&dialog, &change);
        QCOMPARE(label->text(), QStringLiteral("ODBC-источник"));
        QCOMPARE(cancel->text(), QStringLiteral("Отмена"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Настройки"));
        // Retranslation makes no button default; OK is set apart only by its bold font.
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            QVERIFY(!b->isDefault());
        QVERIFY(child<QPushButton>(dialog, "pushButton")->font().bold());
    }
};

QTEST_MAIN(tst_tsets)
#include "tst_tsets.moc"
