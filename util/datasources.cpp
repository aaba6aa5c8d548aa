/*
 * Builds choice lists of ODBC data-source names and Oracle net service names. On Windows both come
 * from the registry through QSettings. Elsewhere the ODBC names come from the driver manager's
 * SQLDataSources, and the Oracle home comes from the ORACLE_HOME environment variable. appendScope
 * writes each non-empty ODBC scope as its heading followed by its sorted names. readTnsAliases
 * gathers the left-hand sides of tnsnames.ora entries, which oracleAliasList collects from every
 * home and sorts.
 */
#include "datasources.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>

#ifdef Q_OS_WIN
#include <QVariant>
#else
#include <QProcessEnvironment>
#include <sql.h>
#include <sqlext.h>
#endif

const QString odbcUserHeading = QStringLiteral("--------------- ПОЛЬЗОВАТЕЛЬСКИЕ ---------------");
const QString odbcSystemHeading = QStringLiteral("--------------- СИСТЕМНЫЕ ---------------");

namespace {

// names is taken by value, so sorting it leaves the caller's list as it was; an empty scope adds
// neither a heading nor names.
void appendScope(QStringList &out, QStringList names, const QString &heading)
{
    if (names.isEmpty())
        return;
    names.sort();
    out.append(heading);
    out.append(names);
}

#ifdef Q_OS_WIN

// The value names of Software\ODBC\ODBC.INI\ODBC Data Sources in one registry scope.
QStringList registrySources(QSettings::Scope scope)
{
    QSettings settings(QSettings::NativeFormat, scope, QStringLiteral("ODBC"), QStringLiteral("ODBC.INI"));
    // With fallbacks off, a user-scope read does not also return the system-scope keys.
    settings.setFallbacksEnabled(false);
    settings.beginGroup(QStringLiteral("ODBC Data Sources"));
    // Each data source is a value name in this group, so the child keys are the source names.
    const QStringList names = settings.childKeys();
    settings.endGroup();
    return names;
}

#else

// The data sources the driver manager reports from one scope: `first` is SQL_FETCH_FIRST_USER or
// SQL_FETCH_FIRST_SYSTEM, later names come with SQL_FETCH_NEXT.
QStringList driverManagerSources(SQLHENV env, SQLUSMALLINT first)
{
    QStringList names;
    SQLCHAR name[1024];
    SQLCHAR description[1024];
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    SQLUSMALLINT direction = first;
    for (;;) {
        const SQLRETURN rc = SQLDataSources(env, direction, name, SQLSMALLINT(sizeof name), &nameLength,
                                            description, SQLSMALLINT(sizeof description), &descriptionLength);
        // Any return other than success stops the loop, including SQL_NO_DATA past the last name.
        if (!SQL_SUCCEEDED(rc))
            break;
        // nameLength is the length the driver manager reports, which can exceed what fitted in the
        // buffer; clamping to 1023 keeps the read inside name.
        const int length = qBound(0, int(nameLength), int(sizeof name) - 1);
        names.append(QString::fromUtf8(reinterpret_cast<const char *>(name), length));
        // Later calls continue from where the previous call stopped.
        direction = SQL_FETCH_NEXT;
    }
    return names;
}

#endif

} // namespace

void odbcSourceList(QStringList &out)
{
    out.clear();
#ifdef Q_OS_WIN
    appendScope(out, registrySources(QSettings::UserScope), odbcUserHeading);
    appendScope(out, registrySources(QSettings::SystemScope), odbcSystemHeading);
#else
    SQLHENV env = SQL_NULL_HENV;
    // Without an environment handle the list stays empty, since it was cleared above.
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return;
    // ODBC requires the version attribute on a new environment before most other calls on it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    const QStringList user = driverManagerSources(env, SQL_FETCH_FIRST_USER);
    const QStringList system = driverManagerSources(env, SQL_FETCH_FIRST_SYSTEM);
    // The names were already copied into QStrings, so the handle can be freed before the lists are
    // assembled.
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    appendScope(out, user, odbcUserHeading);
    appendScope(out, system, odbcSystemHeading);
#endif
}

// Appends to aliases without clearing it, which lets oracleAliasList collect the names of several
// homes in one list.
bool readTnsAliases(const QString &fileName, QStringList &aliases)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        // Trimming comes first, so indented lines are tested like the others; anything after an
        // embedded zero byte is dropped.
        QByteArray bytes = file.readLine().trimmed();
        const int zero = bytes.indexOf('\0');
        if (zero >= 0)
            bytes.truncate(zero);
        const QString line = QString::fromUtf8(bytes);
        // Comment lines and lines that open or close a parenthesised block hold no alias.
        if (line.isEmpty() || line.startsWith(QLatin1Char('(')) || line.startsWith(QLatin1Char(')'))
            || line.startsWith(QLatin1Char('#')))
            continue;
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        // Example: "ORCL.WORLD = (DESCRIPTION = ..." gives "ORCL.WORLD"; lines without '=' were
        // skipped above.
        aliases.append(line.left(eq).trimmed());
    }
    file.close();
    return true;
}

void oracleAliasList(QStringList &out)
{
    out.clear();
    QStringList aliases;
    const QString suffix = QStringLiteral("/network/admin/tnsnames.ora");
#ifdef Q_OS_WIN
    int count = 0;
    {
        // HOME_COUNTER under ORACLE\ALL_HOMES gives the number of homes; a missing or non-numeric
        // value means no homes.
        QSettings homes(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ORACLE"),
                        QStringLiteral("ALL_HOMES"));
        homes.setFallbacksEnabled(false);
        bool ok = false;
        count = homes.value(QStringLiteral("HOME_COUNTER"), 0).toInt(&ok);
        if (!ok)
            count = 0;
    }
    for (int i = 0; i < count; ++i) {
        QString fileName;
        {
            // Home i is read from ORACLE\HOMEi, and its ORACLE_HOME value plus the suffix names
            // that home's tnsnames.ora.
            QSettings home(QSettings::NativeFormat, QSettings::SystemScope, QStringLiteral("ORACLE"),
                           QStringLiteral("HOME") + QString::number(i));
            fileName = home.value(QStringLiteral("ORACLE_HOME")).toString() + suffix;
        }
        // Aliases are copied into out only at the end, so returning here leaves out empty, even if
        // earlier homes were read.
        if (!readTnsAliases(fileName, aliases))
            return;
    }
#else
    // Elsewhere the one home is the one the environment names.
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (env.contains(QStringLiteral("ORACLE_HOME"))) {
        if (!readTnsAliases(env.value(QStringLiteral("ORACLE_HOME")) + suffix, aliases))
            return;
    }
#endif
    // Names from all homes are sorted together; duplicates across homes are kept.
    if (!aliases.isEmpty()) {
        aliases.sort();
        out.append(aliases);
    }
}
