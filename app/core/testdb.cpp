/*
 * Opens a test-page connection by passing it to openDataSource under the name "opendb2".
 */
#include "testdb.h"

#include "dbopen.h"

bool opendb2(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
             QString &errorText)
{
    return openDataSource(db, source, user, password, QStringLiteral("opendb2"), errorText);
}
