#include <QtTest>
#include <QElapsedTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "endrequests.h"
#include "passwordstore.h"
#include "passwordstore_p.h"
#include "privatestore.h"

// Runs against the real Secret Service of the test session; the entry "nostore" of this test
// runs the same program without a reachable session bus.
class TestPasswordStore : public QObject
{
    Q_OBJECT
    const QString key = QStringLiteral("test/passwordstore");
    bool noStore() const { return qEnvironmentVariableIsSet("PM_EXPECT_NO_STORE"); }
    // The entry "slowstore" runs against a store of its own, which it can stop.
    QTemporaryDir storeFolder;
    std::unique_ptr<PrivateStore> privateStore;

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("PM_PRIVATE_STORE"))
            return;
        // Before the first call of the store, which connects to the session bus for good.
        privateStore.reset(new PrivateStore(storeFolder.path()));
        QVERIFY2(privateStore->isValid(), qPrintable(privateStore->errorString()));
        qputenv("DBUS_SESSION_BUS_ADDRESS", privateStore->busAddress().toLocal8Bit());
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("secret");
        // clang-format off
        QTest::newRow("plain") << "s3cret";
        QTest::newRow("cyrillic and signs") << "пароль; =\"'\\ #";
        QTest::newRow("long") << QString(500, QChar('p'));
        // clang-format on
    }
    void roundTrip()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QFETCH(QString, secret);
        QString error;
        QCOMPARE(storePassword(key, secret, &error), PasswordStoreStatus::Ok);
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(key, back, &error), PasswordStoreStatus::Ok);
        QCOMPARE(back, secret);
    }

    void emptyRemoves()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QCOMPARE(storePassword(key, "x"), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword(key, ""), PasswordStoreStatus::Ok);
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(key, back), PasswordStoreStatus::NotFound);
        QCOMPARE(back, QString("unchanged"));
        // Removing what is not there is no failure.
        QCOMPARE(storePassword(key, ""), PasswordStoreStatus::Ok);
    }

    void keysAreSeparate()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QCOMPARE(storePassword(key + "/a", "one"), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword(key + "/b", "two"), PasswordStoreStatus::Ok);
        QString a, b;
        QCOMPARE(readStoredPassword(key + "/a", a), PasswordStoreStatus::Ok);
        QCOMPARE(readStoredPassword(key + "/b", b), PasswordStoreStatus::Ok);
        QCOMPARE(a, QString("one"));
        QCOMPARE(b, QString("two"));
        storePassword(key + "/a", "");
        storePassword(key + "/b", "");
    }

    // The key of a data source and user: the same pair always gives the same key, and pairs
    // that a plain join would mix up give different ones.
    void databaseKeys_data()
    {
        QTest::addColumn<QString>("source1");
        QTest::addColumn<QString>("user1");
        QTest::addColumn<QString>("source2");
        QTest::addColumn<QString>("user2");
        QTest::addColumn<bool>("same");
        // clang-format off
        QTest::newRow("same pair") << "zrd" << "zrd" << "zrd" << "zrd" << true;
        QTest::newRow("same connection string") << "DRIVER={x};Database=/a b" << "u" << "DRIVER={x};Database=/a b" << "u" << true;
        QTest::newRow("other source") << "zrd" << "zrd" << "zrd2" << "zrd" << false;
        QTest::newRow("other user") << "zrd" << "ivanov" << "zrd" << "petrov" << false;
        QTest::newRow("letter case") << "ZRD" << "u" << "zrd" << "u" << false;
        QTest::newRow("separator moved") << "a/b" << "c" << "a" << "b/c" << false;
        QTest::newRow("escape moved") << "a%2Fb" << "c" << "a/b" << "c" << false;
        QTest::newRow("percent form of a user") << "s" << "%41" << "s" << "A" << false;
        QTest::newRow("empty user") << "s/" << "" << "s" << "/" << false;
        QTest::newRow("blank and plus") << "a b" << "u" << "a+b" << "u" << false;
        QTest::newRow("cyrillic") << "архив" << "оператор" << "архив" << "операторы" << false;
        // clang-format on
    }
    void databaseKeys()
    {
        QFETCH(QString, source1);
        QFETCH(QString, user1);
        QFETCH(QString, source2);
        QFETCH(QString, user2);
        QFETCH(bool, same);
        const QString key1 = databasePasswordKey(source1, user1);
        const QString key2 = databasePasswordKey(source2, user2);
        QCOMPARE(key1 == key2, same);
        QVERIFY2(key1.startsWith("database/password/"), qPrintable(key1));
        QCOMPARE(key1.count('/'), 3);
        for (const QChar c : key1)
            QVERIFY2(c.unicode() > 32 && c.unicode() < 127, qPrintable(key1));
    }

    // Two pairs that a plain join would give one key keep their own passwords in the store.
    void databaseKeysStoreApart()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString first = databasePasswordKey("tst/" + pid, "u");
        const QString second = databasePasswordKey("tst", pid + "/u");
        QCOMPARE(storePassword(first, "first-pw"), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword(second, "second-pw"), PasswordStoreStatus::Ok);
        QString a, b;
        QCOMPARE(readStoredPassword(first, a), PasswordStoreStatus::Ok);
        QCOMPARE(readStoredPassword(second, b), PasswordStoreStatus::Ok);
        QCOMPARE(a, QString("first-pw"));
        QCOMPARE(b, QString("second-pw"));
        storePassword(first, "");
        storePassword(second, "");
    }

    // A call that names no time waits the default, 5000 ms unless a test shortens it; one that
    // names its time waits that long whatever the default is.
    void defaultWait()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QCOMPARE(passwordStoreTimeoutMs, 5000);
        QCOMPARE(storePassword(key, "waited-pw"), PasswordStoreStatus::Ok);
        struct Restore
        {
            ~Restore() { passwordStoreTimeoutMs = 5000; }
        } restore;
        passwordStoreTimeoutMs = 0;
        QString back = "unchanged", error;
        QCOMPARE(readStoredPassword(key, back, &error), PasswordStoreStatus::Unavailable);
        QVERIFY2(error.contains("within 0 ms"), qPrintable(error));
        QCOMPARE(back, QString("unchanged"));
        QCOMPARE(readStoredPassword(key, back, &error, 5000), PasswordStoreStatus::Ok);
        QCOMPARE(back, QString("waited-pw"));
        QCOMPARE(storePassword(key, "", nullptr, 5000), PasswordStoreStatus::Ok);
    }

    void unreachableStoreFailsSoon()
    {
        if (!noStore())
            QSKIP("the store is reachable in this entry");
        QElapsedTimer clock;
        clock.start();
        QString error;
        QCOMPARE(storePassword(key, "s3cret", &error, 3000), PasswordStoreStatus::Unavailable);
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains("s3cret"));
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(key, back, &error, 3000), PasswordStoreStatus::Unavailable);
        QCOMPARE(back, QString("unchanged"));
        QVERIFY(clock.elapsed() < 7000);
    }

    // A request to end the program (SIGTERM, heard as the program hears it) that comes while a
    // call waits for a store that does not answer (its process stopped) cuts the wait short, and
    // the error says so, not that the store did not answer in time. The write lands once the
    // store answers again.
    void endCutsTheWaitShort_data()
    {
        QTest::addColumn<bool>("write");
        // clang-format off
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
        // clang-format on
    }
    void endCutsTheWaitShort()
    {
        if (!privateStore)
            QSKIP("needs a store of its own (the entry tst_passwordstore:slowstore)");
        QFETCH(bool, write);
        QCOMPARE(storePassword(key, "before"), PasswordStoreStatus::Ok);
        QVERIFY(privateStore->pause());
        PasswordStoreStatus status = PasswordStoreStatus::Ok;
        QString error, back = "unchanged";
        QElapsedTimer clock;
        {
            EndRequests requests;
            connect(&requests, &EndRequests::requested, QCoreApplication::instance(),
                    [] { QCoreApplication::quit(); });
            QTimer::singleShot(1000, [] { ::kill(::getpid(), SIGTERM); });
            clock.start();
            status = write ? storePassword(key, "after", &error) : readStoredPassword(key, back, &error);
        }
        const qint64 took = clock.elapsed();
        QVERIFY(privateStore->resume());
        // The end request quit every event loop, also those to come: a run of the application's
        // own loop takes that back.
        QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
        QCoreApplication::exec();
        QCOMPARE(status, PasswordStoreStatus::Unavailable);
        QCOMPARE(error,
                 QStringLiteral("the wait for the credential store was cut short by the program's end"));
        QVERIFY2(took >= 900 && took < 3000, qPrintable(QString::number(took)));
        QCOMPARE(back, QString("unchanged"));
        const QString expected = write ? "after" : "before";
        QTRY_VERIFY_WITH_TIMEOUT(
            readStoredPassword(key, back, &error) == PasswordStoreStatus::Ok && back == expected, 10000);
        QCOMPARE(storePassword(key, ""), PasswordStoreStatus::Ok);
    }
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
