#pragma once
// A private unixODBC configuration for one test process.
//
// Construct one OdbcTestEnv at the start of a test (initTestCase), before the first ODBC call of
// the process: it makes a temporary directory, writes odbcinst.ini there with the SQLite3 ODBC
// driver (and psqlODBC when it is installed), and points ODBCSYSINI (driver list and system data
// sources: <dir>/odbcinst.ini, <dir>/odbc.ini) and ODBCINI (user data sources:
// <dir>/user-odbc.ini) at it. Nothing in /etc or in the home directory is read or written.
// The directory and every PostgreSQL database made through the object go away with it.
//
// PostgreSQL: tools/test starts a throwaway server and exports PM_PG_HOST, PM_PG_PORT, PM_PG_USER
// and PM_PG_PASSWORD. A test that needs it skips when hasPostgres() is false:
//     if (!OdbcTestEnv::hasPostgres()) QSKIP("PM_PG_PORT is not set");
//     QString db = env.createPostgresDatabase("refresh");   // a fresh database of its own
//     env.addPostgresDsn("pmpg", db);
//     QSqlDatabase c = QSqlDatabase::addDatabase("QODBC", "c");
//     c.setDatabaseName("pmpg");
//     c.open(OdbcTestEnv::pgUser(), OdbcTestEnv::pgPassword());
// User name and password are never written into odbc.ini: they are passed when connecting.
//
// unixODBC keeps every value it has read from the ini files for about 20 s in the process, so a
// data source changed or removed after a connection to it would still connect with its old
// settings for a while. addDsn therefore refuses to give a name used before other settings
// (choose a new name); a removed data source leaves the files, and so the lists, at once.

#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OdbcTestEnv
{
public:
    enum Scope { User, System };

    OdbcTestEnv();
    ~OdbcTestEnv();
    OdbcTestEnv(const OdbcTestEnv &) = delete;
    OdbcTestEnv &operator=(const OdbcTestEnv &) = delete;

    bool isValid() const { return m_valid; }
    QString errorString() const { return m_error; } // why construction or the last change failed

    QString path() const; // the private directory
    QString filePath(const QString &name) const;
    QString userIniPath() const;   // ODBCINI
    QString systemIniPath() const; // <ODBCSYSINI>/odbc.ini
    QString driverIniPath() const; // <ODBCSYSINI>/odbcinst.ini

    // Driver names as registered in the private odbcinst.ini.
    static QString sqliteDriverName();   // "SQLite3"
    static QString postgresDriverName(); // "PostgreSQL Unicode"
    // Driver libraries as installed (dpkg -L, then the usual folders); empty when not found.
    static QString sqliteDriverLibrary();
    static QString postgresDriverLibrary();

    // Creates (or replaces) an SQLite database file in the private directory (or at an absolute
    // path) and runs the SQL text on it. Returns the file's absolute path, empty on failure.
    QString createSqliteFile(const QString &fileName, const QString &sql = QString(),
                             QString *error = nullptr);

    // Registers a data source: Driver=<driver> plus the given keys. False when the name was
    // registered before (in either scope) with other settings.
    bool addDsn(const QString &dsn, const QString &driver, const QMap<QString, QString> &keys,
                Scope scope = User);
    // Database=<file>, NoCreat=1, a lock timeout.
    bool addSqliteDsn(const QString &dsn, const QString &databaseFile, Scope scope = User);
    // Servername, Port, Database, SSLmode=disable; no user name, no password.
    bool addPostgresDsn(const QString &dsn, const QString &database, Scope scope = User);
    bool removeDsn(const QString &dsn, Scope scope = User);
    // Replaces every data source of both scopes with SQLite sources of the given names, all on
    // one database file.
    bool setSqliteSources(const QStringList &user, const QStringList &system, const QString &databaseFile);
    QStringList dsnNames(Scope scope) const;

    // PostgreSQL of tools/test.
    static bool hasPostgres(); // PM_PG_PORT is set
    static QString pgHost();   // PM_PG_HOST, default 127.0.0.1
    static QString pgPort();
    static QString pgUser();
    static QString pgPassword();
    // A connection string for QODBC's setDatabaseName that needs no data source.
    static QString postgresConnectionString(const QString &database);
    // Creates a new, empty database on the server with a name unique to this process
    // ("pmt_<hint>_<pid>_<n>"), returns its name (empty on failure). Dropped by the destructor.
    QString createPostgresDatabase(const QString &hint = QStringLiteral("t"), QString *error = nullptr);
    bool dropPostgresDatabase(const QString &name, QString *error = nullptr);
    // Runs one statement on the server's "postgres" database as the administrator (a role, a
    // grant); false with the driver's text in *error when it fails.
    bool adminExec(const QString &statement, QString *error);

    // Adds and opens a QODBC connection; on failure the connection is removed again and
    // *error gets the driver's text.
    static QSqlDatabase openOdbc(const QString &connectionName, const QString &dsnOrConnectionString,
                                 const QString &user = QString(), const QString &password = QString(),
                                 QString *error = nullptr);
    // Removes a connection by name after dropping every handle to it.
    static void closeConnection(const QString &connectionName);

private:
    bool writeIni(Scope scope);

    QTemporaryDir m_dir;
    QString m_error;
    bool m_valid = false;
    QMap<QString, QMap<QString, QString>> m_dsn[2];
    QMap<QString, QPair<int, QMap<QString, QString>>> m_defined;
    QStringList m_dsnOrder[2];
    QStringList m_pgDatabases;
};
