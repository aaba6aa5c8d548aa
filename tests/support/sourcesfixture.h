#pragma once
// The data-source lists of a test program: a private ODBC configuration whose user and system
// sources all name one SQLite file, and an Oracle home of its own for tnsnames.ora. Its helpers
// check with QVERIFY, so they are called from test functions (setUp from initTestCase).

#include "odbcenv.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class SourcesFixture
{
public:
    void setUp()
    {
        env = new OdbcTestEnv;
        QVERIFY2(env->isValid(), qPrintable(env->errorString()));
        dbFile = env->createSqliteFile(QStringLiteral("lists.db"),
                                       QStringLiteral("create table t(a integer);"));
        QVERIFY(!dbFile.isEmpty());
        QVERIFY(oracleHome.isValid());
    }

    // Also forgets the Oracle home named by the environment.
    void tearDown()
    {
        delete env;
        env = nullptr;
        qunsetenv("ORACLE_HOME");
    }

    // Replaces every data source of both scopes with the given ones.
    void setSources(const QStringList &user, const QStringList &system)
    {
        QVERIFY2(env->setSqliteSources(user, system, dbFile), qPrintable(env->errorString()));
    }

    QString tnsNamesPath() const { return oracleHome.filePath(QStringLiteral("network/admin/tnsnames.ora")); }

    void writeTnsNames(const QByteArray &content)
    {
        QDir(oracleHome.path()).mkpath(QStringLiteral("network/admin"));
        QFile file(tnsNamesPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(content), qint64(content.size()));
    }

    // Names the fixture's Oracle home in the environment.
    void useOracleHome() { qputenv("ORACLE_HOME", QFile::encodeName(oracleHome.path())); }

private:
    OdbcTestEnv *env = nullptr;
    QString dbFile;
    QTemporaryDir oracleHome;
};
