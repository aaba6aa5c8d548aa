#include "dbopen.h"

#include <QSqlError>

bool openDataSource(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
                    const QString &routine, QString &errorText)
{
    if (source.isEmpty()) {
        errorText = routine + QStringLiteral(": ODBC data source is not specified");
        return false;
    }
    if (db.isOpen())
        db.close();
    db.setDatabaseName(source);
    // A dead server must not hold a refresh or a test for ever.
    if (db.driverName() == QLatin1String("QODBC"))
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(loginTimeoutSeconds));
    if (db.open(user, password))
        return true;
    errorText = routine + QStringLiteral(": Couldn't connect to database \"") + source
                + QStringLiteral("\" (connection \"") + db.connectionName()
                + QStringLiteral("\"). Error message: ") + db.lastError().databaseText();
    return false;
}
