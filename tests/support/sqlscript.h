#pragma once
// Running a script of several SQL statements on one connection (Qt's drivers run one statement
// per exec()).

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Splits SQL text into statements at ';' outside quotes ('...', "...") and comments (-- ... and
// /* ... */). Empty statements are dropped; each statement is trimmed and has no ';'.
QStringList splitSqlStatements(const QString &script);

// Runs every statement of the script in order; stops at the first failure, which goes to *error
// (statement and the driver's text) when error is given.
bool runSqlScript(QSqlDatabase db, const QString &script, QString *error = nullptr);
