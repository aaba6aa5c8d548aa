/*
 * Checks defaultMessage and hookMessage by showing real modal boxes in a test run with no user at
 * the screen. Before each call answerNextBox arms a 10 ms polling timer, which fires inside the
 * box's modal loop, copies the box's title, text, icon, buttons, parent and modality into a Seen
 * record, then presses the requested button so the call returns. Slots run in declaration order,
 * so initialState sees the hooks before any test changes them. defaultParent resets the globals
 * defaultMessageParent and useDefaultMessageParent right after its call, and
 * hookMessagePassesThrough limits its recorder on messageHook to one block.
 */
#include <QtTest>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include "messagerecorder.h"
#include "messages.h"

// The message hooks on the message boxes of the widget helpers, run headless: a timer finds the modal box,
// notes what it shows and presses a button.
namespace {

// Filled by the timer callback; found stays false when no box appeared, and each test checks it
// before the other fields.
struct Seen
{
    bool found = false;
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QWidget *parent = nullptr;
    bool modal = false;
};

// Presses `press` on the next modal message box and records what it looked like.
void answerNextBox(Seen *seen, QMessageBox::StandardButton press)
{
    // Timer and counter live on the heap because answerNextBox returns before the box opens; the
    // callback frees both once it has handled a box or given up.
    auto *timer = new QTimer;
    timer->setInterval(10);
    // Kept behind a pointer because the lambda's by-value captures cannot be changed.
    int *tries = new int(0);
    QObject::connect(timer, &QTimer::timeout, [=] {
        // Anything other than a modal message box, including no window yet, just waits for the
        // next tick.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box) {
            if (++*tries > 500) { // no box within 5 s: give up, the test fails on `found`
                timer->stop();
                timer->deleteLater();
                delete tries;
            }
            return;
        }
        // Stopped before the box is answered so it fires no more.
        timer->stop();
        timer->deleteLater();
        delete tries;
        seen->found = true;
        seen->title = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        seen->buttons = box->standardButtons();
        seen->parent = box->parentWidget();
        seen->modal = box->isModal();
        // A button the box lacks is answered by rejecting, so the modal call still returns.
        if (QAbstractButton *b = box->button(press))
            b->click();
        else
            box->reject();
    });
    // Started before the caller opens the box; its first tick comes inside the box's own event
    // loop.
    timer->start();
}

} // namespace

class TestMessages : public QObject
{
    Q_OBJECT
private slots:
    // Runs first. The boxes come with the library alone (nothing here names them), and the hooks
    // still start as defaultMessage (the other start values: tst_messagehooks).
    void initialState()
    {
        QVERIFY(messageBoxes != nullptr);
        QVERIFY(messageHook == &defaultMessage && sqlErrorHook == &defaultMessage);
    }

    void boxes_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<int>("press");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("expectParent");

        // Kept as int because the columns hold the StandardButton values as int.
        const int ok = QMessageBox::Ok, yes = QMessageBox::Yes, no = QMessageBox::No;
        // clang-format off
        QTest::newRow("0 plain, parent ignored") << 0 << true << ok << "" << int(QMessageBox::NoIcon) << ok << false;
        QTest::newRow("0 plain, no parent") << 0 << false << ok << "" << int(QMessageBox::NoIcon) << ok << false;
        QTest::newRow("1 error") << 1 << true << ok << "Ошибка" << int(QMessageBox::Critical) << ok << true;
        QTest::newRow("1 error, no parent") << 1 << false << ok << "Ошибка" << int(QMessageBox::Critical) << ok << false;
        QTest::newRow("2 warning") << 2 << true << ok << "Предупреждение" << int(QMessageBox::Warning) << ok << true;
        QTest::newRow("3 information") << 3 << true << ok << "Информация" << int(QMessageBox::Information) << ok << true;
        // Only type 4 offers Yes and No, and the call returns whichever was pressed.
        QTest::newRow("4 question, yes") << 4 << true << yes << "Вопрос" << int(QMessageBox::Question) << (yes | no) << true;
        QTest::newRow("4 question, no") << 4 << false << no << "Вопрос" << int(QMessageBox::Question) << (yes | no) << false;
        QTest::newRow("5 counts as information") << 5 << true << ok << "Информация" << int(QMessageBox::Information) << ok << true;
        QTest::newRow("-1 counts as information") << -1 << true << ok << "Информация" << int(QMessageBox::Information) << ok << true;
        // clang-format on
    }
    void boxes()
    {
        QFETCH(int, type);
        QFETCH(bool, withParent);
        QFETCH(int, press);
        QFETCH(QString, title);
        QFETCH(int, icon);
        QFETCH(int, buttons);
        QFETCH(bool, expectParent);

        QWidget owner;
        owner.show();
        Seen seen;
        answerNextBox(&seen, QMessageBox::StandardButton(press));
        // A two-line, partly Cyrillic text that must reach the box unchanged.
        const QString text = QString::fromUtf8("Строка 1\nline 2");
        // The buttons argument is not read: asking for Cancel changes nothing.
        const int result = defaultMessage(withParent ? &owner : nullptr, text, type, QMessageBox::Cancel);
        QVERIFY(seen.found);
        // The return value is the StandardButton that was pressed.
        QCOMPARE(result, press);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.text, text);
        QCOMPARE(int(seen.icon), icon);
        QCOMPARE(int(seen.buttons), buttons);
        QCOMPARE(seen.parent, expectParent ? &owner : nullptr);
        // Every box shown is modal, which is what lets answerNextBox find it.
        QVERIFY(seen.modal);
    }

    void defaultParent_data()
    {
        // A null parent is replaced by defaultMessageParent only while useDefaultMessageParent is
        // set; a parent passed in wins, and type 0 takes no parent at all.
        QTest::addColumn<bool>("useDefault");
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("passOther");
        QTest::addColumn<QString>("expected"); // "default", "other" or "none"
        // clang-format off
        QTest::newRow("used for a null parent") << true << 1 << false << "default";
        QTest::newRow("not used when a parent is passed") << true << 2 << true << "other";
        QTest::newRow("not used for the plain box") << true << 0 << false << "none";
        QTest::newRow("switched off: null stays null") << false << 3 << false << "none";
        // clang-format on
    }
    void defaultParent()
    {
        QFETCH(bool, useDefault);
        QFETCH(int, type);
        QFETCH(bool, passOther);
        QFETCH(QString, expected);
        QWidget def, other;
        def.show();
        other.show();
        // Globals read by defaultMessage; they are reset right after the call so later slots see
        // the defaults.
        defaultMessageParent = &def;
        useDefaultMessageParent = useDefault;
        Seen seen;
        answerNextBox(&seen, QMessageBox::Ok);
        defaultMessage(passOther ? &other : nullptr, "x", type, 1024);
        defaultMessageParent = nullptr;
        useDefaultMessageParent = false;
        QVERIFY(seen.found);
        // Turns the row's word into the widget expected as the box's parent.
        QWidget *want = expected == "default" ? &def : expected == "other" ? &other : nullptr;
        QCOMPARE(seen.parent, want);
    }

    // hookMessage goes through whatever messageHook holds now.
    void hookMessagePassesThrough()
    {
        QWidget w;
        {
            // While calls lives, messageHook is the recorder, which notes each call and answers
            // 65536; after the block the default hook shows a real box again.
            MessageRecorder calls(messageHook, 65536);
            // hookMessage hands parent, text, type and buttons to the hook unchanged and returns
            // its answer.
            QCOMPARE(hookMessage(&w, "WriteRec2Stream: операция прервана.", 2, 1024), 65536);
            QCOMPARE(calls.size(), 1);
            QCOMPARE(calls[0].parent, &w);
            QCOMPARE(calls[0].text, QString("WriteRec2Stream: операция прервана."));
            QCOMPARE(calls[0].type, 2);
            QCOMPARE(calls[0].buttons, 1024);
        }

        // Back on the default hook, a real box is shown.
        Seen seen;
        answerNextBox(&seen, QMessageBox::Ok);
        // 1024 is QMessageBox::Ok's value; type 3 gives the information title.
        QCOMPARE(hookMessage(nullptr, "done", 3, 1024), int(QMessageBox::Ok));
        QVERIFY(seen.found);
        QCOMPARE(seen.title, QString("Информация"));
    }
};

QTEST_MAIN(TestMessages)
#include "tst_messages.moc"
