#pragma once
// Opening a database connection on a data source, shared by the refresh worker and the test
// pages: they differ only in the routine name their messages begin with and in where a failure
// goes.

#include <QSqlDatabase>
#include <QString>

// Seconds an unreachable ODBC server may take to refuse a login.
const int loginTimeoutSeconds = 10;

// Opens db on source with user and password (an open db is closed first; QODBC connections get
// the login timeout). On failure errorText receives "<routine>: ODBC data source is not specified"
// or "<routine>: Couldn't connect to database "<source>" (connection "<name>"). Error message: "
// followed by the driver's database text, and false is returned.
bool openDataSource(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
                    const QString &routine, QString &errorText);
