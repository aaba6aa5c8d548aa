#include <QtTest>
#include <QElapsedTimer>

#include "passwordstore.h"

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
        QCOMPARE(storePassword(secret, &error, key), PasswordStoreStatus::Ok);
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(back, &error, key), PasswordStoreStatus::Ok);
        QCOMPARE(back, secret);
    }

    void emptyRemoves()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QCOMPARE(storePassword("x", nullptr, key), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword("", nullptr, key), PasswordStoreStatus::Ok);
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(back, nullptr, key), PasswordStoreStatus::NotFound);
        QCOMPARE(back, QString("unchanged"));
        // Removing what is not there is no failure.
        QCOMPARE(storePassword("", nullptr, key), PasswordStoreStatus::Ok);
    }

    void keysAreSeparate()
    {
        if (noStore())
            QSKIP("no credential store in this entry");
        QCOMPARE(storePassword("one", nullptr, key + "/a"), PasswordStoreStatus::Ok);
        QCOMPARE(storePassword("two", nullptr, key + "/b"), PasswordStoreStatus::Ok);
        QString a, b;
        QCOMPARE(readStoredPassword(a, nullptr, key + "/a"), PasswordStoreStatus::Ok);
        QCOMPARE(readStoredPassword(b, nullptr, key + "/b"), PasswordStoreStatus::Ok);
        QCOMPARE(a, QString("one"));
        QCOMPARE(b, QString("two"));
        storePassword("", nullptr, key + "/a");
        storePassword("", nullptr, key + "/b");
    }

    void unreachableStoreFailsSoon()
    {
        if (!noStore())
            QSKIP("the store is reachable in this entry");
        QElapsedTimer clock;
        clock.start();
        QString error;
        QCOMPARE(storePassword("s3cret", &error, key, 3000), PasswordStoreStatus::Unavailable);
        QVERIFY(!error.isEmpty());
        QVERIFY(!error.contains("s3cret"));
        QString back = "unchanged";
        QCOMPARE(readStoredPassword(back, &error, key, 3000), PasswordStoreStatus::Unavailable);
        QCOMPARE(back, QString("unchanged"));
        QVERIFY(clock.elapsed() < 7000);
    }
};

QTEST_GUILESS_MAIN(TestPasswordStore)
#include "tst_passwordstore.moc"
