/*
 * Opens a QSqlDatabase on a data source, quoting the ODBC user name and password when they need
 * it, and gives every failure a message in one format that starts with the caller's routine name.
 */
#include "dbopen.h"

#include <QSqlError>

#include <algorithm>

namespace {

QString braced(QString value)
{
    // Example: ab}c becomes {ab}}c}.
    value.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + value + QLatin1Char('}');
}

} // namespace

QString odbcPasswordValue(const QString &password)
{
    // An empty password passes all_of, so it is returned without braces.
    const bool plain = std::all_of(password.cbegin(), password.cend(),
                                   [](QChar c) { return c.isLetterOrNumber(); });
    return plain ? password : braced(password);
}

QString odbcUserValue(const QString &user)
{
    return user.contains(QLatin1Char(';')) ? braced(user) : user;
}

bool openDataSource(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
                    const QString &routine, QString &errorText)
{
    if (source.isEmpty()) {
        errorText = routine + QStringLiteral(": ODBC data source is not specified");
        return false;
    }
    // A connection that is already open is closed first, so the new database name and connect
    // options take effect on the open that follows.
    if (db.isOpen())
        db.close();
    db.setDatabaseName(source);
    bool opened = false;
    if (db.driverName() == QLatin1String("QODBC")) {
        // A dead server must not hold a refresh or a test for ever.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds));
        opened = db.open(odbcUserValue(user), odbcPasswordValue(password));
    } else {
        opened = db.open(user, password);
    }
    if (opened)
        return true;
    errorText = routine + QStringLiteral(": Couldn't connect to database \"") + source
                + QStringLiteral("\" (connection \"") + db.connectionName()
                + QStringLiteral("\"). Error message: ") + db.lastError().databaseText();
    return false;
}
