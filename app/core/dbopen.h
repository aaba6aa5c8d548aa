#pragma once
// Opening a database connection on a data source, shared by the refresh worker and the test
// pages: they differ only in the routine name their messages begin with and in where a failure
// goes.

#include <QSqlDatabase>
#include <QString>

// Seconds an unreachable ODBC server may take to refuse a login.
const int loginTimeoutSeconds = 10;

// The password and the user name as an ODBC connection string carries them. QODBC appends
// ";UID=" and ";PWD=" with the values as they stand. psqlODBC decodes an unbraced value ('+' as a
// blank, "%XX" as a byte), so a password holding anything but letters and digits (of any
// alphabet) is enclosed in braces with every '}' doubled. psqlODBC takes a braced user name
// literally (braces and all) while it reads other characters in an unbraced one as they stand, so
// a user name is braced only when it holds ';', which no driver can read unbraced. Any other
// value, and an empty one, is returned unchanged.
QString odbcPasswordValue(const QString &password);
QString odbcUserValue(const QString &user);

// Opens db on source with user and password (an open db is closed first; QODBC connections get
// the login timeout and the user and password quoted as above). On failure errorText
// receives "<routine>: ODBC data source is not specified" or "<routine>: Couldn't connect to
// database "<source>" (connection "<name>"). Error message: " followed by the driver's database
// text, and false is returned.
bool openDataSource(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
                    const QString &routine, QString &errorText);
