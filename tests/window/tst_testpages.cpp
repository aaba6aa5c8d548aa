#include <QtTest>
#include <QColorDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextCodec>
#include <memory>

#include "appglobals.h"
#include "dbthread.h"
#include "mainfixture.h"
#include "mainu.h"
#include "messagerecorder.h"
#include "odbcenv.h"
#include "sqliterows.h"
#include "startup.h"
#include "testdb.h"
#include "ui_mainu.h"

// The hidden test pages on the real main window: the window, thread and colour tests, the SQL
// tests on QSQLITE and on the SQLite3 ODBC driver, and the CSV import behind its button.
namespace {

// Answers the next colour dialog: notes its colour at opening, then picks colour (or cancels
// when it is invalid).
void answerColourDialog(QColor colour, QColor *initial)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [=] {
        auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        timer->stop();
        timer->deleteLater();
        *initial = dialog->currentColor();
        if (colour.isValid()) {
            dialog->setCurrentColor(colour);
            dialog->accept();
        } else {
            dialog->reject();
        }
    });
    timer->start();
}

QStringList headers(QTableWidget *t)
{
    QStringList out;
    for (int c = 0; c < t->columnCount(); ++c)
        out << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString("<none>"));
    return out;
}

QStringList cells(QTableWidget *t)
{
    QStringList out;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < t->columnCount(); ++c)
            row << (t->item(r, c) ? t->item(r, c)->text() : QString("<none>"));
        out << row.join('|');
    }
    return out;
}

} // namespace

class TestTestPages : public QObject
{
    Q_OBJECT
    OdbcTestEnv *env = nullptr;
    // Every message goes through messageHook, which the test replaces to see them.
    MessageRecorder messages;
    QString odbcFile;
    QTemporaryDir files;

    // A window on a fresh program directory whose data source is unknown, so the start-up
    // refresh ends at once.
    std::unique_ptr<Mainu> window(ProgramDir &pd, const QByteArray &database = QByteArray())
    {
        if (!pd.writeIni(QByteArray(), database))
            return nullptr;
        std::unique_ptr<Mainu> w(new Mainu);
        if (!QTest::qWaitFor([&] { return w->thread->isFinished(); }, 20000))
            return nullptr;
        QCoreApplication::processEvents();
        messages.clear();
        return w;
    }

    QString writeCsv(const QString &name, const QStringList &lines)
    {
        const QString path = files.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QTextCodec::codecForName("windows-1251")->fromUnicode(lines.join("\n") + "\n"));
        return path;
    }

    QStringList odbcRows(const QString &sql) { return sqliteRows(odbcFile, sql); }

private slots:
    void initTestCase()
    {
        Q_INIT_RESOURCE(perimonitor);
        startUp();
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        QString err;
        odbcFile = env->createSqliteFile(
            "pages.db",
            "create table t (id integer primary key, name varchar(20), d date);\n"
            "insert into t values (1, 'one', '2012-03-05');\n"
            "insert into t values (2, null, null);\n",
            &err);
        QVERIFY2(!odbcFile.isEmpty(), qPrintable(err));
        QVERIFY(env->addSqliteDsn("pm_pages", odbcFile));
    }
    void cleanupTestCase() { delete env; }
    void init() { messages.clear(); }
    void cleanup() { QVERIFY(!QSqlDatabase::contains(testConnectionName)); }

    // Each click adds one more 16 x 1 line frame of the window, 10 pixels above the button.
    void createAddsLineFrames()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        const auto before = w->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly).size();
        for (int i = 0; i < 3; ++i)
            w->ui->pushButton_2->click();
        QList<QFrame *> lines;
        for (QFrame *f : w->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly))
            if (f->frameShape() == QFrame::HLine)
                lines << f;
        QCOMPARE(w->findChildren<QFrame *>(QString(), Qt::FindDirectChildrenOnly).size(), before + 3);
        QCOMPARE(lines.size(), 3);
        for (QFrame *f : lines) {
            QCOMPARE(f->parentWidget(), static_cast<QWidget *>(w.get()));
            QCOMPARE(f->size(), QSize(16, 1));
            QCOMPARE(f->frameShadow(), QFrame::Plain);
            QCOMPARE(f->pos(), QPoint(w->ui->pushButton_2->x(), w->ui->pushButton_2->y() - 10));
            QVERIFY(!f->isHidden());
        }
    }

    // "hide form": the tray icon shows, the window goes.
    void hideFormShowsTrayIcon()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        w->show();
        QVERIFY(!w->trayIcon->isVisible());
        w->ui->pushButton_4->click();
        QVERIFY(w->trayIcon->isVisible());
        QVERIFY(!w->isVisible());
    }

    // "timer show": the window hides, the test timer exists (idle), and 2 s later the window
    // is back with the tray icon hidden.
    void timerShowHidesForTwoSeconds()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        w->show();
        QVERIFY(!w->testTimer);
        w->ui->pushButton_3->click();
        QVERIFY(!w->isVisible());
        QVERIFY(w->testTimer);
        QCOMPARE(w->testTimer->parent(), static_cast<QObject *>(w.get()));
        QVERIFY(!w->testTimer->isActive());
        QTimer *first = w->testTimer;
        // A coarse timer may fire up to 5 % early; until 1.5 s the window stays hidden.
        QTest::qWait(1500);
        QVERIFY(!w->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 3000);
        QVERIFY(!w->trayIcon->isVisible());
        // A second click keeps the one timer.
        w->ui->pushButton_3->click();
        QCOMPARE(w->testTimer, first);
        QTRY_VERIFY_WITH_TIMEOUT(w->isVisible(), 4000);
    }

    // The worker's state: running while its statement waits for a lock, finished afterwards.
    void checkOnThread()
    {
        // An exclusive lock on the database of the data source holds the refresh's first
        // statement until the lock goes.
        QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "lock");
        lock.setDatabaseName(odbcFile);
        QVERIFY(lock.open());
        QSqlQuery hold(lock);
        QVERIFY(hold.exec("begin exclusive"));
        {
            ProgramDir pd;
            QVERIFY(pd.writeIni(QByteArray(), "odbc=pm_pages\n"));
            std::unique_ptr<Mainu> w(new Mainu);
            QTRY_VERIFY(w->thread->isRunning());
            w->ui->pushButton_6->click();
            QCOMPARE(w->ui->label_13->text(), QString("is running\nis NOT finished"));
            QVERIFY(hold.exec("rollback"));
            QTRY_VERIFY_WITH_TIMEOUT(w->thread->isFinished(), 20000);
            w->ui->pushButton_6->click();
            QCOMPARE(w->ui->label_13->text(), QString("is NOT running\nis finished"));
            // "start thread" does nothing.
            w->ui->pushButton->click();
            QVERIFY(w->thread->isFinished());
            QCOMPARE(w->ui->label_13->text(), QString("is NOT running\nis finished"));
        }
        hold.finish();
        lock.close();
        lock = QSqlDatabase();
        QSqlDatabase::removeDatabase("lock");
    }

    void changeColour_data()
    {
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QString>("luminance");
        // clang-format off
        QTest::newRow("white") << QColor(Qt::white) << QColor(Qt::black) << "255";
        QTest::newRow("109 gives white") << QColor(109, 109, 109) << QColor(Qt::white) << "109";
        QTest::newRow("110 gives black") << QColor(110, 110, 110) << QColor(Qt::black) << "110";
        QTest::newRow("pure blue") << QColor(0, 0, 255) << QColor(Qt::white) << "28";
        QTest::newRow("black") << QColor(Qt::black) << QColor(Qt::white) << "0";
        // clang-format on
    }
    void changeColour()
    {
        QFETCH(QColor, colour);
        QFETCH(QColor, text);
        QFETCH(QString, luminance);
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        QLabel *label = w->ui->label_13;
        const QColor before = label->palette().brush(QPalette::Active, QPalette::Window).color();
        QColor initial;
        answerColourDialog(colour, &initial);
        w->ui->pushButton_12->click();
        QCOMPARE(initial, before);
        const QPalette p = label->palette();
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            QCOMPARE(p.brush(g, QPalette::Window).color(), colour);
            QCOMPARE(p.brush(g, QPalette::Window).style(), Qt::SolidPattern);
            QCOMPARE(p.brush(g, QPalette::WindowText).color(), text);
        }
        QCOMPARE(w->ui->label_17->text(), luminance);
        // The next dialog starts from the chosen colour; cancelling changes nothing.
        const QString shown = w->ui->label_17->text();
        answerColourDialog(QColor(), &initial);
        w->ui->pushButton_12->click();
        QCOMPARE(initial, colour);
        QCOMPARE(label->palette().brush(QPalette::Active, QPalette::Window).color(), colour);
        QCOMPARE(w->ui->label_17->text(), shown);
        QVERIFY(messages.isEmpty());
    }

    // The SQLite test on a fresh program directory: the file and tbl1 are made, then the
    // statements run; results, nulls and failures.
    void sqliteTest()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        QTableWidget *tb = w->ui->tb;
        QVERIFY(!QFile::exists(pd.path("_sqlite.db")));
        QCOMPARE(w->ui->sql->text(), QString("select id,s,i,f,d from tbl1"));

        w->ui->pushButton_9->click();
        QVERIFY(QFile::exists(pd.path("_sqlite.db")));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Table tbl1 successfully created!"));
        QCOMPARE(messages[0].type, 3);
        QCOMPARE(messages[0].buttons, 1024);
        QCOMPARE(messages[0].parent, static_cast<QWidget *>(w.get()));
        QCOMPARE(tb->columnCount(), 5);
        QCOMPARE(tb->rowCount(), 0);
        const QStringList h = headers(tb);
        const QStringList names{"id", "s", "i", "f", "d"};
        for (int i = 0; i < 5; ++i)
            QVERIFY2(h[i].startsWith(names[i] + " ("), qPrintable(h.join(',')));
        QCOMPARE(h[0], QString("id (int)"));
        QCOMPARE(h[3], QString("f (double)"));

        // A statement that is no SELECT: its message, the table stays.
        messages.clear();
        w->ui->sql->setText("insert into tbl1 values (1, 'a', null, 1.5, '2012-03-05')");
        w->ui->pushButton_9->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("SQL successfully executed!"));
        QCOMPARE(messages[0].type, 3);
        QCOMPARE(tb->columnCount(), 5);
        w->ui->sql->setText("insert into tbl1 values (2, null, 7, null, null)");
        w->ui->pushButton_9->click();

        // The table exists now: no creation message; nulls carry " NULL".
        messages.clear();
        w->ui->sql->setText("select id,s,i,f,d from tbl1 order by id");
        w->ui->pushButton_9->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(cells(tb), (QStringList{"1|a| NULL|1.5|2012-03-05", "2| NULL|7| NULL| NULL"}));

        // A failing statement: the error, the table as it was.
        w->ui->sql->setText("select nosuch from tbl1");
        w->ui->pushButton_9->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].type, 1);
        QVERIFY2(messages[0].text.startsWith("qact2:\n"), qPrintable(messages[0].text));
        QVERIFY2(messages[0].text.contains("nosuch"), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.endsWith("\nselect nosuch from tbl1"));
        QCOMPARE(cells(tb).size(), 2);
    }

    // A failed statement after the creation of tbl1: first the creation, then the error.
    void sqliteCreationThenFailure()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        w->ui->sql->setText("select * from missing");
        w->ui->pushButton_9->click();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].text, QString("Table tbl1 successfully created!"));
        QCOMPARE(messages[1].type, 1);
        QVERIFY(messages[1].text.startsWith("qact2:\n"));
        QVERIFY(messages[1].text.endsWith("\nselect * from missing"));
    }

    // A program directory where the database file cannot be made: the opendb2 message.
    void sqliteCannotOpen()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        QVERIFY(QDir().mkdir(pd.path("_sqlite.db"))); // a directory in the file's place
        w->ui->pushButton_9->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].type, 1);
        const QString start = "opendb2: Couldn't connect to database \"" + pd.path("_sqlite.db")
                              + "\" (connection \"sqlitecon\"). Error message: ";
        QVERIFY2(messages[0].text.startsWith(start), qPrintable(messages[0].text));
    }

    void odbcTest_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("select") << "pm_pages" << "select id, name, d from t order by id"
                                << QStringList{"1|one|2012-03-05", "2| NULL| NULL"} << "";
        QTest::newRow("no rows") << "pm_pages" << "select id, name, d from t where id > 5" << QStringList{}
                                 << "";
        QTest::newRow("no source") << "" << "select id, name, d from t" << QStringList{"<unchanged>"}
                                   << "opendb2: ODBC data source is not specified";
        QTest::newRow("unknown source") << "pm_nosuch" << "select 1" << QStringList{"<unchanged>"}
                                        << "opendb2: Couldn't connect to database \"pm_nosuch\" (connection \"sqlitecon\"). Error message: ";
        QTest::newRow("failing statement") << "pm_pages" << "select nosuch from t" << QStringList{"<unchanged>"}
                                           << "qact2:\n";
        QTest::newRow("no select") << "pm_pages" << "update t set name = name where id = 0"
                                   << QStringList{"<unchanged>"} << "SQL successfully executed!";
        // clang-format on
    }
    void odbcTest()
    {
        QFETCH(QString, source);
        QFETCH(QString, statement);
        QFETCH(QStringList, rows);
        QFETCH(QString, message);
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        QTableWidget *tb2 = w->ui->tb2;
        tb2->setColumnCount(1);
        tb2->setRowCount(1);
        tb2->setItem(0, 0, new QTableWidgetItem("<unchanged>"));
        w->ui->sqodbc->setText(source);
        w->ui->sql2->setText(statement);
        w->ui->pushButton_10->click();
        QCOMPARE(cells(tb2), rows);
        if (message.isEmpty()) {
            QVERIFY(messages.isEmpty());
            QCOMPARE(headers(tb2), (QStringList{"id (int)", "name (QString)", "d (QDate)"}));
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].text.startsWith(message), qPrintable(messages[0].text));
            QCOMPARE(messages[0].type, message.startsWith("SQL") ? 3 : 1);
            QCOMPARE(messages[0].parent, static_cast<QWidget *>(w.get()));
        }
        QVERIFY(!QFile::exists(pd.path("_sqlite.db")));
    }

    // The CSV import behind its button: one message at the end, the count in `pro`.
    void csvImport()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        w->ui->sqodbc->setText("pm_pages");
        w->ui->intotbl->setText("t");
        w->ui->pro->setText("before");

        // Only the first line: the table is emptied, "All done!", `pro` keeps its text.
        w->ui->csv->setText(writeCsv("header.csv", {"id;name;d"}));
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("All done!"));
        QCOMPARE(messages[0].type, 3);
        QCOMPARE(messages[0].buttons, 1024);
        QCOMPARE(messages[0].parent, static_cast<QWidget *>(w.get()));
        QCOMPARE(w->ui->pro->text(), QString("before"));
        QVERIFY(odbcRows("select id, name from t").isEmpty());

        messages.clear();
        w->ui->csv->setText(writeCsv("rows.csv", {"\"id\";\"name\";\"d\"", "1;\"a;b\";5.3.2012", "2;;",
                                                  QString::fromUtf8("3;Север;05.03.2012")}));
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("All done!"));
        QCOMPARE(w->ui->pro->text(), QString("3"));
        QCOMPARE(odbcRows("select id, name from t order by id"),
                 (QStringList{"1|a;b", "2|<null>", QString::fromUtf8("3|Север")}));

        // A failing fifth line: the first four stay, the error is the one message.
        messages.clear();
        w->ui->csv->setText(writeCsv(
            "bad.csv", {"id;name;d", "11;a;", "12;b;", "13;c;", "14;d;", "15;e;2012-03-05", "16;f;"}));
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("not QDate type: \"2012-03-05\""));
        QCOMPARE(messages[0].type, 1);
        QCOMPARE(w->ui->pro->text(), QString("4"));
        QCOMPARE(odbcRows("select id, name from t order by id"),
                 (QStringList{"11|a", "12|b", "13|c", "14|d"}));

        // A quote in a column name, an unknown table: refused, the table untouched.
        messages.clear();
        w->ui->csv->setText(writeCsv("quote.csv", {"id;\"na\"\"me\"", "1;x"}));
        w->ui->pushButton_11->click();
        w->ui->csv->setText(writeCsv("ok.csv", {"id;name", "1;x"}));
        w->ui->intotbl->setText("nosuch");
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 2);
        QCOMPARE(messages[0].text, QString("invalid name (quote or control character): \"na\"me\""));
        QCOMPARE(messages[1].text, QString("unknown table: \"nosuch\""));
        QCOMPARE(odbcRows("select count(*), 0 from t"), QStringList{"4|0"});

        // A file that cannot be opened: its message only.
        messages.clear();
        w->ui->csv->setText(files.filePath("missing.csv"));
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("coundn't open CSV file!"));
        QCOMPARE(messages[0].type, 1);
    }

    // A click on the import's button while its import runs (it processes events after every
    // line) starts nothing: the one message is the first import's, its rows stand once.
    void csvImportRefusesSecondStart()
    {
        ProgramDir pd;
        auto w = window(pd);
        QVERIFY(w);
        w->ui->sqodbc->setText("pm_pages");
        w->ui->intotbl->setText("t");
        QStringList lines{"id;name;d"};
        for (int i = 1; i <= 20; ++i)
            lines << QStringLiteral("%1;n%1;").arg(i);
        w->ui->csv->setText(writeCsv("long.csv", lines));
        int clicks = 0;
        QTimer::singleShot(0, w.get(), [&] {
            ++clicks;
            w->ui->pushButton_11->click();
        });
        w->ui->pushButton_11->click();
        QCOMPARE(clicks, 1); // the second click came while the first import ran
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("All done!"));
        QCOMPARE(messages[0].type, 3);
        QCOMPARE(w->ui->pro->text(), QString("20"));
        QCOMPARE(odbcRows("select count(*), min(id) || '-' || max(id) from t"), QStringList{"20|1-20"});
        // Afterwards the button imports again.
        messages.clear();
        w->ui->csv->setText(writeCsv("one.csv", {"id;name;d", "7;x;"}));
        w->ui->pushButton_11->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("All done!"));
        QCOMPARE(odbcRows("select id, name from t"), QStringList{"7|x"});
    }
};

QTEST_MAIN(TestTestPages)
#include "tst_testpages.moc"
