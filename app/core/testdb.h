#pragma once
// The database connection of the hidden test pages: one connection named "sqlitecon",
// added and removed by each test for the length of one click, and its open routine.

#include <QLatin1String>
#include <QSqlDatabase>
#include <QString>

// Name of the connection every database test of the test pages adds and removes.
inline const QLatin1String testConnectionName("sqlitecon");

// Opens db on source (for the SQLite driver: the database file) with user and password.
// On failure errorText receives the reason and false is returned; nothing else is touched.
bool opendb2(QSqlDatabase &db, const QString &source, const QString &user, const QString &password,
             QString &errorText);
