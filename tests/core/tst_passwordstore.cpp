#include <QtTest>
#include <QElapsedTimer>

#include "passwordstore.h"
#include "passwordstore_p.h"

// Runs against the real Secret Service of the test session; the entry "nostore" of this test
// runs the same program without a reachable session bus.
class TestPasswordStore : public QObject
{
    Q_OBJECT
    const QString key = QStringLiteral("test/passwordstore");
    bool noStore() const { return qEnvironmentVariableIsSet("PM_EXPECT_NO_STORE"); }

private slots:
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
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
