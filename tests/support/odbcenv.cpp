/*
 * Builds a throwaway unixODBC configuration: the constructor finds the driver libraries, writes
 * odbcinst.ini and empty user and system data source files into a temporary directory, and points
 * ODBCSYSINI and ODBCINI at it. Data sources are kept per scope in memory, in registration order,
 * and each change rewrites that scope's file. PostgreSQL databases are created and dropped through
 * short-lived administrator connections to the "postgres" database, and the destructor drops those
 * still listed. Process-wide counters restore the environment variables only when the last living
 * object ends and keep connection and database names unique.
 */
#include "odbcenv.h"

#include "sqlscript.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// The environment as it stood before the first living object, kept to restore it; the "had" flags
// tell an unset variable from an empty one.
QByteArray g_oldSysIni, g_oldIni;
bool g_hadSysIni = false, g_hadIni = false;
// Number of living objects: only the first saves the environment and only the last restores it.
int g_live = 0;
// Shared by connection names and database names, so each gets a number never used before in the
// process.
int g_counter = 0;

// The library of a Debian package, from its file list; then the usual folders.
QString findLibrary(const QString &package, const QString &fileName)
{
    // Asks dpkg for the package's file list, waiting up to 10 s; output is used only after a
    // normal exit with code 0, and the first listed regular file named fileName wins.
    QProcess dpkg;
    dpkg.start(QStringLiteral("dpkg"), {QStringLiteral("-L"), package});
    if (dpkg.waitForFinished(10000) && dpkg.exitStatus() == QProcess::NormalExit && dpkg.exitCode() == 0) {
        const QStringList lines =
            QString::fromLocal8Bit(dpkg.readAllStandardOutput()).split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString p = line.trimmed();
            if (p.endsWith(QLatin1Char('/') + fileName) && QFileInfo(p).isFile())
                return p;
        }
    }
    // Fallback: every subdirectory of /usr/lib, with its odbc folder tried first, then fixed
    // folders; the first existing file wins, otherwise the result is empty.
    QStringList dirs;
    const QDir lib(QStringLiteral("/usr/lib"));
    for (const QString &sub : lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        dirs << QStringLiteral("/usr/lib/%1/odbc").arg(sub) << QStringLiteral("/usr/lib/%1").arg(sub);
    dirs << QStringLiteral("/usr/lib/odbc") << QStringLiteral("/usr/lib") << QStringLiteral("/usr/lib64")
         << QStringLiteral("/usr/lib64/odbc") << QStringLiteral("/usr/local/lib")
         << QStringLiteral("/usr/local/lib/odbc");
    for (const QString &d : dirs) {
        const QString p = d + QLatin1Char('/') + fileName;
        if (QFileInfo(p).isFile())
            return p;
    }
    return QString();
}

// Lower-cases and turns every character outside [a-z0-9_] into '_', then keeps 24 characters at
// most; "Refresh-Test" gives "refresh_test".
QString sanitizedName(const QString &hint)
{
    QString s = hint.toLower();
    s.replace(QRegularExpression(QStringLiteral("[^a-z0-9_]")), QStringLiteral("_"));
    return s.left(24);
}

} // namespace

OdbcTestEnv::OdbcTestEnv()
{
    // Returns before the environment is touched; isValid stays false.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("cannot create a temporary directory: ") + m_dir.errorString();
        return;
    }
    if (g_live++ == 0) {
        g_hadSysIni = qEnvironmentVariableIsSet("ODBCSYSINI");
        g_hadIni = qEnvironmentVariableIsSet("ODBCINI");
        g_oldSysIni = qgetenv("ODBCSYSINI");
        g_oldIni = qgetenv("ODBCINI");
    }
    const QString sqlite = sqliteDriverLibrary();
    const QString pg = postgresDriverLibrary();
    // The SQLite driver is required; without the PostgreSQL driver only its section is left out.
    if (sqlite.isEmpty()) {
        m_error = QStringLiteral(
            "the SQLite3 ODBC driver (libsqliteodbc, libsqlite3odbc.so) is not installed");
        return;
    }
    QString ini;
    ini += QStringLiteral("[%1]\nDescription=SQLite3 ODBC driver\nDriver=%2\nUsageCount=1\n\n")
               .arg(sqliteDriverName(), sqlite);
    if (!pg.isEmpty())
        ini += QStringLiteral(
                   "[%1]\nDescription=PostgreSQL ODBC driver (Unicode)\nDriver=%2\nUsageCount=1\n\n")
                   .arg(postgresDriverName(), pg);
    QFile f(driverIniPath());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(ini.toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write %1").arg(driverIniPath());
        return;
    }
    f.close();
    // Writes both data source files, still empty, so they exist before the variables point at
    // them; writeIni sets m_error on failure.
    if (!writeIni(User) || !writeIni(System))
        return;
    // Set only after every file is written, and m_valid becomes true only here.
    qputenv("ODBCSYSINI", QFile::encodeName(m_dir.path()));
    qputenv("ODBCINI", QFile::encodeName(userIniPath()));
    m_valid = true;
}

OdbcTestEnv::~OdbcTestEnv()
{
    // Drops each PostgreSQL database still listed as made through this object.
    for (const QString &db : m_pgDatabases)
        dropPostgresDatabase(db);
    // The last living object puts back the saved values, or unsets a variable that was not set
    // before.
    if (--g_live == 0) {
        if (g_hadSysIni)
            qputenv("ODBCSYSINI", g_oldSysIni);
        else
            qunsetenv("ODBCSYSINI");
        if (g_hadIni)
            qputenv("ODBCINI", g_oldIni);
        else
            qunsetenv("ODBCINI");
    }
}

QString OdbcTestEnv::path() const
{
    return m_dir.path();
}

QString OdbcTestEnv::filePath(const QString &name) const
{
    return m_dir.filePath(name);
}

QString OdbcTestEnv::userIniPath() const
{
    return m_dir.filePath(QStringLiteral("user-odbc.ini"));
}

QString OdbcTestEnv::systemIniPath() const
{
    return m_dir.filePath(QStringLiteral("odbc.ini"));
}

QString OdbcTestEnv::driverIniPath() const
{
    return m_dir.filePath(QStringLiteral("odbcinst.ini"));
}

QString OdbcTestEnv::sqliteDriverName()
{
    return QStringLiteral("SQLite3");
}

QString OdbcTestEnv::postgresDriverName()
{
    return QStringLiteral("PostgreSQL Unicode");
}

QString OdbcTestEnv::sqliteDriverLibrary()
{
    // Searched once per process; an empty result is cached too.
    static const QString p = findLibrary(QStringLiteral("libsqliteodbc"),
                                         QStringLiteral("libsqlite3odbc.so"));
    return p;
}

QString OdbcTestEnv::postgresDriverLibrary()
{
    static const QString p = findLibrary(QStringLiteral("odbc-postgresql"), QStringLiteral("psqlodbcw.so"));
    return p;
}

QString OdbcTestEnv::createSqliteFile(const QString &fileName, const QString &sql, QString *error)
{
    // A relative name lands in the private directory; the old file is removed so the script runs
    // on a new database.
    const QString file = QDir::isAbsolutePath(fileName) ? fileName : filePath(fileName);
    QFile::remove(file);
    const QString name = QStringLiteral("pmtest_sqlite_%1").arg(++g_counter);
    bool ok;
    QString err;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        ok = db.open();
        if (!ok)
            err = db.lastError().text();
        else
            ok = runSqlScript(db, sql, &err);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (!ok) {
        if (error)
            *error = err;
        return QString();
    }
    return QFileInfo(file).absoluteFilePath();
}

bool OdbcTestEnv::addDsn(const QString &dsn, const QString &driver, const QMap<QString, QString> &keys,
                         Scope scope)
{
    // The Driver key is set last, so a Driver entry in keys is overridden.
    QMap<QString, QString> section = keys;
    section.insert(QStringLiteral("Driver"), driver);
    // The scope is part of the definition, so the same name in the other scope counts as other
    // settings; an identical definition is accepted again. m_defined never forgets a name, even
    // after removeDsn.
    const QPair<int, QMap<QString, QString>> definition(scope, section);
    if (m_defined.contains(dsn) && m_defined.value(dsn) != definition) {
        m_error = QStringLiteral("data source %1 was registered before with other settings; "
                                 "unixODBC may still hold them: use a new name")
                      .arg(dsn);
        return false;
    }
    m_defined.insert(dsn, definition);
    // A re-registered name keeps its first place in the file.
    if (!m_dsnOrder[scope].contains(dsn))
        m_dsnOrder[scope] << dsn;
    m_dsn[scope].insert(dsn, section);
    return writeIni(scope);
}

bool OdbcTestEnv::addSqliteDsn(const QString &dsn, const QString &databaseFile, Scope scope)
{
    // The file is stored as an absolute path.
    return addDsn(dsn, sqliteDriverName(),
                  {{QStringLiteral("Database"), QFileInfo(databaseFile).absoluteFilePath()},
                   {QStringLiteral("NoCreat"), QStringLiteral("1")},
                   {QStringLiteral("Timeout"), QStringLiteral("20000")}},
                  scope);
}

bool OdbcTestEnv::addPostgresDsn(const QString &dsn, const QString &database, Scope scope)
{
    return addDsn(dsn, postgresDriverName(),
                  {{QStringLiteral("Servername"), pgHost()},
                   {QStringLiteral("Port"), pgPort()},
                   {QStringLiteral("Database"), database},
                   {QStringLiteral("SSLmode"), QStringLiteral("disable")}},
                  scope);
}

bool OdbcTestEnv::setSqliteSources(const QStringList &user, const QStringList &system,
                                   const QString &databaseFile)
{
    // dsnNames returns a copy, so removing while iterating is sound; each removal rewrites the
    // file, and the first failure stops the whole change.
    for (Scope scope : {User, System})
        for (const QString &name : dsnNames(scope))
            if (!removeDsn(name, scope))
                return false;
    for (const QString &name : user)
        if (!addSqliteDsn(name, databaseFile, User))
            return false;
    for (const QString &name : system)
        if (!addSqliteDsn(name, databaseFile, System))
            return false;
    return true;
}

bool OdbcTestEnv::removeDsn(const QString &dsn, Scope scope)
{
    // An unknown name still rewrites the file; the name stays in m_defined.
    m_dsnOrder[scope].removeAll(dsn);
    m_dsn[scope].remove(dsn);
    return writeIni(scope);
}

QStringList OdbcTestEnv::dsnNames(Scope scope) const
{
    return m_dsnOrder[scope];
}

bool OdbcTestEnv::writeIni(Scope scope)
{
    QString text;
    // Each section is "[name]", then Driver, then the other keys in QMap's sorted key order, e.g.
    // Database, NoCreat, Timeout, then a blank line.
    for (const QString &dsn : m_dsnOrder[scope]) {
        const QMap<QString, QString> &keys = m_dsn[scope][dsn];
        text += QLatin1Char('[') + dsn + QStringLiteral("]\n");
        // Driver first, as the ODBC tools write it.
        text += QStringLiteral("Driver=") + keys.value(QStringLiteral("Driver")) + QLatin1Char('\n');
        for (auto it = keys.begin(); it != keys.end(); ++it)
            if (it.key() != QLatin1String("Driver"))
                text += it.key() + QLatin1Char('=') + it.value() + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    const QString file = scope == User ? userIniPath() : systemIniPath();
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a reader
    // never sees half a file.
    QSaveFile f(file);
    if (!f.open(QIODevice::WriteOnly) || f.write(text.toUtf8()) < 0 || !f.commit()) {
        m_error = QStringLiteral("cannot write %1").arg(file);
        return false;
    }
    return true;
}

bool OdbcTestEnv::hasPostgres()
{
    return qEnvironmentVariableIsSet("PM_PG_PORT") && !qEnvironmentVariableIsEmpty("PM_PG_PORT");
}

QString OdbcTestEnv::pgHost()
{
    const QString h = qEnvironmentVariable("PM_PG_HOST");
    return h.isEmpty() ? QStringLiteral("127.0.0.1") : h;
}

QString OdbcTestEnv::pgPort()
{
    return qEnvironmentVariable("PM_PG_PORT");
}

QString OdbcTestEnv::pgUser()
{
    const QString u = qEnvironmentVariable("PM_PG_USER");
    return u.isEmpty() ? QStringLiteral("postgres") : u;
}

QString OdbcTestEnv::pgPassword()
{
    return qEnvironmentVariable("PM_PG_PASSWORD");
}

QString OdbcTestEnv::postgresConnectionString(const QString &database)
{
    // Carries no user name or password; those are given to open.
    return QStringLiteral("DRIVER={%1};Servername=%2;Port=%3;Database=%4;SSLmode=disable")
        .arg(postgresDriverName(), pgHost(), pgPort(), database);
}

bool OdbcTestEnv::adminExec(const QString &statement, QString *error)
{
    const QString name = QStringLiteral("pmtest_pgadmin_%1").arg(++g_counter);
    bool ok = false;
    {
        QString err;
        // Connects to the "postgres" database, since create and drop database cannot run on the
        // database they name; openOdbc fills err when connecting fails.
        QSqlDatabase db = openOdbc(name, postgresConnectionString(QStringLiteral("postgres")), pgUser(),
                                   pgPassword(), &err);
        if (db.isOpen()) {
            QSqlQuery q(db);
            ok = q.exec(statement);
            if (!ok)
                err = q.lastError().text();
        }
        // *error is written only on failure.
        if (!ok && error)
            *error = err;
    }
    closeConnection(name);
    return ok;
}

QString OdbcTestEnv::createPostgresDatabase(const QString &hint, QString *error)
{
    if (!hasPostgres()) {
        if (error)
            *error = QStringLiteral("PM_PG_PORT is not set");
        return QString();
    }
    // With hint "refresh", process id 4242 and counter 7 the name is "pmt_refresh_4242_7".
    const QString name = QStringLiteral("pmt_%1_%2_%3")
                             .arg(sanitizedName(hint))
                             .arg(QCoreApplication::applicationPid())
                             .arg(++g_counter);
    // The name is built from [a-z0-9_] only, so it needs no quoting.
    if (!adminExec(QStringLiteral("create database ") + name, error))
        return QString();
    // Listed only after the create succeeded, so the destructor drops only existing databases.
    m_pgDatabases << name;
    return name;
}

bool OdbcTestEnv::dropPostgresDatabase(const QString &name, QString *error)
{
    // Only databases made through this object can be dropped.
    if (!m_pgDatabases.contains(name)) {
        if (error)
            *error = QStringLiteral("not a database of this test: ") + name;
        return false;
    }
    // Unlisted before the drop, so a failed drop is not tried again by the destructor; "with
    // (force)" closes other sessions on the database.
    m_pgDatabases.removeAll(name);
    return adminExec(QStringLiteral("drop database if exists %1 with (force)").arg(name), error);
}

QSqlDatabase OdbcTestEnv::openOdbc(const QString &connectionName, const QString &dsnOrConnectionString,
                                   const QString &user, const QString &password, QString *error)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), connectionName);
        db.setDatabaseName(dsnOrConnectionString);
        if (db.open(user, password))
            return db;
        if (error)
            *error = db.lastError().text();
    }
    // The handle above went out of scope first, so the failed connection can be removed; the
    // caller gets an invalid QSqlDatabase.
    QSqlDatabase::removeDatabase(connectionName);
    return QSqlDatabase();
}

void OdbcTestEnv::closeConnection(const QString &connectionName)
{
    {
        // Fetches the handle without opening it; it is closed and released before the connection
        // is removed.
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}
