/*
 * The quoting rows compare odbcPasswordValue and odbcUserValue with the exact text expected in a
 * connection string. The login rows each create a fresh PostgreSQL role through env.adminExec and
 * open it through openDataSource and then opendb2, either via the data source pm_quoting or via a
 * connection string without one. Every role created is listed in roles and dropped in
 * cleanupTestCase. Without a configured server, initTestCase stops after checking the environment
 * and the login tests skip themselves.
 */
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "dbopen.h"
#include "odbcenv.h"
#include "testdb.h"

// Opening a connection with a user name and password that the ODBC connection-string syntax or
// psqlODBC's decoding gives meaning to: the quoting itself, and logins against the PostgreSQL of
// the test run as roles whose names and passwords hold ';', '{', '}', '=', blanks, '+' and '%'.
class TestDbOpen : public QObject
{
    Q_OBJECT
    OdbcTestEnv env;
    // The name of the created test database; it stays empty when no PostgreSQL is configured.
    QString database;
    const QString dsn = QStringLiteral("pm_quoting");
    QStringList roles;
    // Together with the process id it makes each role name unique within the run.
    int roleCount = 0;

    // Doubles any double quote and wraps the name in double quotes; a"b becomes "a""b".
    static QString sqlIdentifier(QString name) { return '"' + name.replace('"', "\"\"") + '"'; }
    // Doubles any single quote and wraps the text in single quotes; it's becomes 'it''s'.
    static QString sqlText(QString text) { return '\'' + text.replace('\'', "''") + '\''; }

    // A login role of this process: name prefix plus the process id and a count.
    QString createRole(const QString &prefix, const QString &password)
    {
        // With prefix pm_plain_, pid 4242 and a first call, the name is pm_plain_4242_1. The pid
        // keeps the role names of different test processes apart.
        const QString name =
            prefix + QStringLiteral("%1_%2").arg(QCoreApplication::applicationPid()).arg(++roleCount);
        QString error;
        if (!env.adminExec("create role " + sqlIdentifier(name) + " login password " + sqlText(password),
                           &error)) {
            qWarning("create role: %s", qPrintable(error));
            // An empty name signals failure; callers verify it is not empty.
            return QString();
        }
        // Only roles that were created are listed, so cleanup drops nothing that does not exist.
        roles << name;
        return name;
    }

    // Opens the connection "quoting" through the shared open routine, as the worker does.
    static bool open(const QString &source, const QString &user, const QString &password, QString *errorText)
    {
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "quoting");
            // "opendb" is the prefix of any error text, as wrongPasswordRefused expects.
            ok = openDataSource(db, source, user, password, "opendb", *errorText);
            if (ok) {
                QSqlQuery q(db);
                // A successful login is not enough: the session must run as the intended role,
                // which catches a connection string that was read wrongly and logged in as someone
                // else.
                ok = q.exec("select current_user") && q.next() && q.value(0).toString() == user;
                if (!ok)
                    *errorText = "logged in as another user: " + q.value(0).toString();
            }
        }
        // Runs after the scope so that no handle to "quoting" is left.
        QSqlDatabase::removeDatabase("quoting");
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(env.isValid(), qPrintable(env.errorString()));
        if (!OdbcTestEnv::hasPostgres())
            return;
        QString error;
        database = env.createPostgresDatabase("quoting", &error);
        QVERIFY2(!database.isEmpty(), qPrintable(error));
        QVERIFY(env.addPostgresDsn(dsn, database));
    }

    void cleanupTestCase()
    {
        QString error;
        // Drop failures only warn and do not fail the run.
        for (const QString &role : roles)
            if (!env.adminExec("drop role if exists " + sqlIdentifier(role), &error))
                qWarning("drop role: %s", qPrintable(error));
    }

    void quoting_data()
    {
        // In these rows the password is left bare only when empty or made of letters and digits,
        // Cyrillic ones included. Otherwise it is braced with every '}' doubled. The user is
        // braced only when it holds ';'.
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("user");
        // clang-format off
        QTest::newRow("empty") << "" << "" << "";
        QTest::newRow("plain") << "zrd" << "zrd" << "zrd";
        QTest::newRow("letters and digits") << "Zrd2026" << "Zrd2026" << "Zrd2026";
        QTest::newRow("blank inside") << "two words" << "{two words}" << "two words";
        QTest::newRow("other signs") << "p@ss!(x)[y]*?,\"'\\" << "{p@ss!(x)[y]*?,\"'\\}" << "p@ss!(x)[y]*?,\"'\\";
        QTest::newRow("plus") << "a+b" << "{a+b}" << "a+b";
        QTest::newRow("percent") << "100%" << "{100%}" << "100%";
        QTest::newRow("percent escape") << "a%41b" << "{a%41b}" << "a%41b";
        QTest::newRow("hyphen") << "Mon-Pw" << "{Mon-Pw}" << "Mon-Pw";
        QTest::newRow("cyrillic") << "пароль" << "пароль" << "пароль";
        QTest::newRow("cyrillic and digits") << "Ёжик2026" << "Ёжик2026" << "Ёжик2026";
        QTest::newRow("semicolon") << "Mon-Pw;x=1" << "{Mon-Pw;x=1}" << "{Mon-Pw;x=1}";
        // The '}' is doubled and a closing brace added: a;b} becomes {a;b}}}.
        QTest::newRow("semicolon, closing brace") << "a;b}" << "{a;b}}}" << "{a;b}}}";
        QTest::newRow("equals") << "a=b" << "{a=b}" << "a=b";
        // A '{' is not doubled: only '}' needs escaping inside braces.
        QTest::newRow("opening brace") << "{pw" << "{{pw}" << "{pw";
        QTest::newRow("closing brace doubled") << "a}b}" << "{a}}b}}}" << "a}b}";
        QTest::newRow("braced already") << "{pw}" << "{{pw}}}" << "{pw}";
        QTest::newRow("leading blank") << " pw" << "{ pw}" << " pw";
        QTest::newRow("trailing blank") << "pw " << "{pw }" << "pw ";
        QTest::newRow("only a blank") << " " << "{ }" << " ";
        // clang-format on
    }
    void quoting()
    {
        QFETCH(QString, value);
        QFETCH(QString, password);
        QFETCH(QString, user);
        QCOMPARE(odbcPasswordValue(value), password);
        QCOMPARE(odbcUserValue(value), user);
    }

    // Each role logs in through a data source and through a connection string without one.
    void logsIn_data()
    {
        QTest::addColumn<QString>("userPrefix");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("viaDsn");
        // Each case gives two rows, one through the data source and one through a connection
        // string.
        const struct
        {
            const char *name, *user, *password;
        } cases[] = {
            {"plain", "pm_plain_", "Mon-Pw"},
            {"semicolon and equals", "pm_semi_", "Mon-Pw;x=1"},
            {"semicolon, brace, equals", "pm_mixed_", "a;b}c=d"},
            {"opening and closing braces", "pm_braces_", "{p}}w{"},
            {"blanks at both ends", "pm_blank_", " Mon Pw "},
            // psqlODBC cannot take ';' in a user name at all (it reads braces there literally).
            {"user with signs", "pm=u{x}}", "p;w"},
            {"user with a leading blank", " pm_lead_", "p=w "},
            {"user with plus and percent", "pm+u%41_", "a+b"},
            {"cyrillic with semicolon", "pm_cyr_", "пароль;ключ=1"},
            // psqlODBC decodes an unbraced value: '+' as a blank, "%XX" as a byte.
            {"plus", "pm_plus_", "a+b"},
            {"percent at the end", "pm_pct_", "100%"},
            {"percent escape", "pm_pctx_", "a%41b"},
            {"plus and percent", "pm_plpct_", "+%2B%+"},
            {"cyrillic letters only", "pm_cyronly_", "Пароль"},
            {"cyrillic letters and digits", "pm_cyrdig_", "ЁжикЪ2026"},
        };
        for (const auto &c : cases) {
            QTest::addRow("%s, data source", c.name)
                << QString::fromUtf8(c.user) << QString::fromUtf8(c.password) << true;
            QTest::addRow("%s, connection string", c.name)
                << QString::fromUtf8(c.user) << QString::fromUtf8(c.password) << false;
        }
    }
    void logsIn()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QFETCH(QString, userPrefix);
        QFETCH(QString, password);
        QFETCH(bool, viaDsn);
        // A fresh role per row, so no two rows share a login.
        const QString user = createRole(userPrefix, password);
        QVERIFY(!user.isEmpty());
        // Without the data source, a connection string names the database directly.
        const QString source = viaDsn ? dsn : OdbcTestEnv::postgresConnectionString(database);
        QString errorText;
        QVERIFY2(open(source, user, password, &errorText), qPrintable(errorText));

        // The test pages' routine takes the same way.
        {
            // A separate name, because "quoting" was removed inside open.
            QSqlDatabase db = QSqlDatabase::addDatabase("QODBC", "quoting2");
            QVERIFY2(opendb2(db, source, user, password, errorText), qPrintable(errorText));
        }
        QSqlDatabase::removeDatabase("quoting2");
    }

    // The server does check the password: a near miss is refused with the driver's text.
    void wrongPasswordRefused_data()
    {
        // password is the role's real password; given is what the open call receives.
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("given");
        // clang-format off
        QTest::newRow("cut at the semicolon") << "Mon-Pw;x=1" << "Mon-Pw";
        QTest::newRow("other value after it") << "Mon-Pw;x=1" << "Mon-Pw;x=2";
        // Passing the braced form yourself fails, because the open routine quotes the value once
        // more.
        QTest::newRow("brace not doubled") << "Mon-Pw;x=1" << "{Mon-Pw;x=1}";
        // Braced values are not decoded, so a '+' never stands in for a blank and "%41" never
        // stands in for its letter.
        QTest::newRow("plus for a blank") << "a b" << "a+b";
        QTest::newRow("blank for a plus") << "a+b" << "a b";
        QTest::newRow("escape for its letter") << "aAb" << "a%41b";
        QTest::newRow("letter for an escape") << "a%41b" << "aAb";
        QTest::newRow("other letter case") << "Пароль" << "пароль";
        // clang-format on
    }
    void wrongPasswordRefused()
    {
        if (!OdbcTestEnv::hasPostgres())
            QSKIP("PM_PG_PORT is not set");
        QFETCH(QString, password);
        QFETCH(QString, given);
        const QString user = createRole("pm_wrong_", password);
        QVERIFY(!user.isEmpty());
        QString errorText;
        // Only the data-source path is tried; the text must come from openDataSource with the
        // "opendb" prefix.
        QVERIFY(!open(dsn, user, given, &errorText));
        QVERIFY2(errorText.startsWith("opendb: Couldn't connect to database \"" + dsn
                                      + "\" (connection \"quoting\")"),
                 qPrintable(errorText));
        // The server's own refusal must be in the text, so a failure before authentication does
        // not count.
        QVERIFY2(errorText.contains("password authentication failed"), qPrintable(errorText));
    }
};

QTEST_GUILESS_MAIN(TestDbOpen)
#include "tst_dbopen.moc"
