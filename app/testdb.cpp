/*
 * Opens a database connection for the test pages from an ODBC data source name and credentials. It
 * returns true on success; on failure it returns false and puts the reason in errorText.
 */
#include "testdb.h"

#include <QSqlError>

bool opendb2(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
             QString &errorText)
{
    if (source.isEmpty()) {
        errorText = QStringLiteral("opendb2: ODBC data source is not specified");
        return false;
    }
    // A connection that is already open is closed first, so the new source and credentials take
    // effect.
    if (db.isOpen())
        db.close();
    db.setDatabaseName(source);
    // Like the refresh connection: a dead server must not hold the window for ever.
    if (db.driverName() == QLatin1String("QODBC"))
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(testLoginTimeoutSeconds));
    if (db.open(user, password))
        return true;
    // The message names the source and the connection, then gives the driver's own error text.
    errorText = QStringLiteral("opendb2: Couldn't connect to database \"") + source
                + QStringLiteral("\" (connection \"") + db.connectionName()
                + QStringLiteral("\"). Error message: ") + db.lastError().databaseText();
    return false;
}
