/*
 * Tests the tefrm dialog: the layout and sizes its form sets up, OK accepting it, retranslation on
 * a language change, and tefrmMessage. tefrmMessage runs the dialog modally with a caption chosen
 * by message type and returns 1024. Because that call blocks, closeLater queues a zero-delay timer
 * before it; the timer fires inside the dialog's own event loop. It copies what the active modal
 * tefrm shows into a Seen, then closes the dialog. MarkingTranslator puts a mark in front of each
 * translated text, so a retranslation can be seen in the widgets.
 */
#include <QtTest>
#include <QFrame>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTranslator>
#include <QVBoxLayout>

#include <QSqlDatabase>
#include <QSqlQuery>

#include "messages.h"
#include "sqlexec.h"
#include "tefrm.h"

// What a running dialog showed, and how the test then closed it.
struct Seen
{
    // found is set only when the timer finds an active modal tefrm; the other fields are valid
    // only then.
    bool found = false;
    QString title, text;
    QWidget *parent = nullptr;
    bool isWindow = false;
    Qt::WindowModality modality = Qt::NonModal;
};

static void closeLater(const QString &how, Seen *seen)
{
    // The timer fires only once an event loop runs, so this must be queued before the blocking
    // call; seen must outlive that call.
    QTimer::singleShot(0, [how, seen] {
        auto dlg = qobject_cast<tefrm *>(QApplication::activeModalWidget());
        // If no tefrm is the active modal widget, nothing is recorded or closed and found stays
        // false.
        if (!dlg)
            return;
        seen->found = true;
        seen->title = dlg->windowTitle();
        seen->text = dlg->findChild<QPlainTextEdit *>("memo1")->toPlainText();
        seen->parent = dlg->parentWidget();
        seen->isWindow = dlg->isWindow();
        seen->modality = dlg->windowModality();
        // "ok" clicks the button, "escape" sends Escape, and any other value closes the window
        // directly.
        if (how == "ok")
            QTest::mouseClick(dlg->findChild<QPushButton *>("button1"), Qt::LeftButton);
        else if (how == "escape")
            QTest::keyClick(dlg, Qt::Key_Escape);
        else
            dlg->close();
    });
}

class MarkingTranslator : public QTranslator
{
public:
    // It loads no file, so it must report itself non-empty to take part in translation.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr,
                      int = -1) const override
    {
        // An empty result counts as no translation in Qt, so texts of other contexts keep their
        // source text.
        return qstrcmp(context, "tefrm") == 0 ? QStringLiteral("T:") + QString::fromUtf8(source) : QString();
    }
};

class TestTefrm : public QObject
{
    Q_OBJECT
private slots:
    void form()
    {
        tefrm d;
        QCOMPARE(d.objectName(), QString("tefrm"));
        QCOMPARE(QString(d.metaObject()->className()), QString("tefrm"));
        QVERIFY(d.inherits("QDialog"));
        QCOMPARE(d.size(), QSize(469, 170));
        QCOMPARE(d.windowTitle(), QString("Dialog"));
        QCOMPARE(d.windowModality(), Qt::NonModal);
        auto v = qobject_cast<QVBoxLayout *>(d.layout());
        QVERIFY(v);
        QCOMPARE(v->objectName(), QString("verticalLayout"));
        QCOMPARE(v->spacing(), 0);
        QCOMPARE(v->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(v->count(), 2);
        auto memo = qobject_cast<QPlainTextEdit *>(v->itemAt(0)->widget());
        QVERIFY(memo);
        QCOMPARE(memo->objectName(), QString("memo1"));
        QVERIFY(!memo->isReadOnly());
        QCOMPARE(memo->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        auto panel = qobject_cast<QFrame *>(v->itemAt(1)->widget());
        QVERIFY(panel);
        QCOMPARE(panel->objectName(), QString("panel1"));
        QCOMPARE(panel->minimumSize(), QSize(0, 42));
        QCOMPARE(panel->maximumSize(), QSize(QWIDGETSIZE_MAX, 42));
        QCOMPARE(panel->frameShape(), QFrame::NoFrame);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        QLayout *h = panel->layout();
        QVERIFY(qobject_cast<QHBoxLayout *>(h));
        QCOMPARE(h->objectName(), QString("horizontalLayout"));
        QCOMPARE(h->contentsMargins(), QMargins(0, 0, 0, 0));
        QCOMPARE(h->count(), 3);
        // Items 0 and 2 are equal expanding spacers around OK at item 1, which keep the button
        // centred.
        for (int i : {0, 2}) {
            QSpacerItem *s = h->itemAt(i)->spacerItem();
            QVERIFY(s);
            QCOMPARE(s->sizeHint(), QSize(185, 20));
            QCOMPARE(s->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
            QCOMPARE(s->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        }
        auto ok = qobject_cast<QPushButton *>(h->itemAt(1)->widget());
        QVERIFY(ok);
        QCOMPARE(ok->objectName(), QString("button1"));
        QCOMPARE(ok->text(), QString("OK"));

        // The text area takes the room above the 42-pixel strip; OK stands centred in it.
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QCOMPARE(panel->height(), 42);
        // With zero spacing and margins the text area gets the full height minus the fixed
        // 42-pixel panel.
        QCOMPARE(memo->height(), d.height() - 42);
        const int okCentre = ok->mapTo(&d, ok->rect().center()).x();
        QVERIFY(qAbs(okCentre - d.width() / 2) <= 2);

        // The second call replaces the text; it does not append to it.
        d.setText("first");
        d.setText("line 1\nline 2");
        QCOMPARE(memo->toPlainText(), QString("line 1\nline 2"));
    }

    void okAccepts()
    {
        tefrm d;
        d.show();
        QTest::mouseClick(d.findChild<QPushButton *>("button1"), Qt::LeftButton);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());
    }

    void languageChange()
    {
        tefrm d;
        d.setWindowTitle("x");
        MarkingTranslator tr;
        QVERIFY(qApp->installTranslator(&tr));
        // processEvents delivers the language change, and retranslation replaces the title "x" set
        // above with the form's title.
        QCoreApplication::processEvents();
        QCOMPARE(d.windowTitle(), QString("T:Dialog"));
        QCOMPARE(d.findChild<QPushButton *>("button1")->text(), QString("T:OK"));
        QVERIFY(qApp->removeTranslator(&tr));
        // After the translator is removed, the next language change puts the untranslated texts
        // back.
        QCoreApplication::processEvents();
        QCOMPARE(d.windowTitle(), QString("Dialog"));
        QCOMPARE(d.findChild<QPushButton *>("button1")->text(), QString("OK"));
    }

    void message_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("text");
        const QString sqlText = QString::fromUtf8(
            "Ошибка выполнения\nselect * from statis\nno such table: statis");
        // clang-format off
        QTest::newRow("plain") << 0 << "" << "ok" << "hello";
        QTest::newRow("error") << 1 << QString::fromUtf8("Ошибка") << "ok" << sqlText;
        QTest::newRow("warning") << 2 << QString::fromUtf8("Предупреждение") << "escape" << "w";
        QTest::newRow("information") << 3 << QString::fromUtf8("Информация") << "close" << "i";
        QTest::newRow("question") << 4 << QString::fromUtf8("Вопрос") << "escape" << "q?";
        QTest::newRow("5") << 5 << QString::fromUtf8("Информация") << "ok" << "";
        QTest::newRow("-1") << -1 << QString::fromUtf8("Информация") << "close" << "x";
        // 500 repetitions check that a long text reaches the text area whole.
        QTest::newRow("long text") << 1 << QString::fromUtf8("Ошибка") << "ok" << QString("a very long line ").repeated(500);
        // clang-format on
    }
    void message()
    {
        QFETCH(int, type);
        QFETCH(QString, caption);
        QFETCH(QString, how);
        QFETCH(QString, text);
        Seen seen;
        closeLater(how, &seen);
        // The buttons asked for change nothing: a question also gets only OK and 1024.
        const int r = tefrmMessage(nullptr, text, type, type == 4 ? 16384 | 65536 : 1024);
        QVERIFY(seen.found);
        QCOMPARE(r, 1024);
        QCOMPARE(seen.title, caption);
        QCOMPARE(seen.text, text);
        QVERIFY(!seen.parent);
        QVERIFY(seen.isWindow);
        QCOMPARE(seen.modality, Qt::ApplicationModal);
        // The dialog is gone when the call returns.
        QCoreApplication::processEvents();
        QVERIFY(qApp->findChildren<tefrm *>().isEmpty());
        for (QWidget *w : QApplication::allWidgets())
            QVERIFY(!qobject_cast<tefrm *>(w));
    }

    void messageWithParent()
    {
        QWidget owner;
        owner.show();
        Seen seen;
        closeLater("ok", &seen);
        // With an owner, the dialog is its child yet still a window of its own, and it is gone
        // from the owner once the call returns.
        QCOMPARE(tefrmMessage(&owner, "t", 1, 1024), 1024);
        QVERIFY(seen.found);
        QCOMPARE(seen.parent, &owner);
        QVERIFY(seen.isWindow);
        QVERIFY(owner.findChildren<tefrm *>().isEmpty());
    }

    // As the SQL-error hook: a failed statement of the library opens the dialog with its message.
    void sqlErrorHookShowsStatement()
    {
        // sqlErrorHook is global, so it is saved here and put back at the end for the other tests.
        const MessageFunc before = sqlErrorHook;
        sqlErrorHook = tefrmMessage;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tefrmhook");
            db.setDatabaseName(":memory:");
            QVERIFY(db.open());
            QSqlQuery q(db);
            Seen seen;
            closeLater("ok", &seen);
            // Without the silent flag, the failed statement goes to sqlErrorHook, which here opens
            // the dialog that the queued timer then closes.
            QVERIFY(!QAct(q, "select * from nosuch", false, false, nullptr));
            QVERIFY(seen.found);
            QCOMPARE(seen.title, QString::fromUtf8("Ошибка"));
            QVERIFY2(seen.text.startsWith(QString::fromUtf8(
                         "QAct: Запрос\n\nselect * from nosuch\nвызвал ошибку!\n\nСообщение об ошибке: ")),
                     qPrintable(seen.text));
            QVERIFY(seen.text.contains("nosuch"));
            QVERIFY(!seen.parent);
            // A silent call shows nothing.
            QString err;
            QVERIFY(!QAct(q, "select * from nosuch", true, false, &err));
            QVERIFY(!err.isEmpty());
        }
        // The database and query have left scope by now, so the connection is no longer in use
        // when it is removed.
        QSqlDatabase::removeDatabase("tefrmhook");
        sqlErrorHook = before;
    }

    // A parent that goes away while the dialog runs takes the dialog with it; the call still returns.
    void parentDestroyedWhileShown()
    {
        auto owner = new QWidget;
        owner->show();
        // The owner is deleted early inside the dialog's loop; the 50 ms timer closes the dialog
        // only if it still exists.
        QTimer::singleShot(0, owner, [owner] { owner->deleteLater(); });
        QTimer::singleShot(50, [] {
            if (auto dlg = qobject_cast<tefrm *>(QApplication::activeModalWidget()))
                dlg->close();
        });
        QPointer<QWidget> guard(owner);
        // The call must still return 1024, and QTRY_VERIFY waits until the deferred deletion has
        // cleared the guard.
        QCOMPARE(tefrmMessage(owner, "t", 1, 1024), 1024);
        QTRY_VERIFY(!guard);
    }
};

QTEST_MAIN(TestTefrm)
#include "tst_tefrm.moc"
