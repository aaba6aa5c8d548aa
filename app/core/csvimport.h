#pragma once
// Import of a ';'-separated text file into a table of an ODBC data source: the table is
// emptied, then every line after the first (which names the columns) becomes one row, its
// fields converted by the types of their columns and bound to the insert statement.
// The rows go in one statement after the other, without a transaction: a failing line ends
// the import and keeps the rows of the lines before it.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QSqlDriver;

// The fields of one line: ';' is the only delimiter, '"' the only quote character.
QStringList csvLineFields(const QString &line);

// Why name cannot stand for a table or column (it holds a quote or a control character),
// or an empty text when it can.
QString csvNameRefusal(const QString &name);

// Checks the names against the connection: the table must be one that db lists among its
// tables, every column one that the table's record holds (exact comparison). Empty when all
// names are usable, else the message for the first one that is not.
QString csvCheckNames(const QSqlDatabase &db, const QString &table, const QStringList &columns);

// The statements of an import, with the names escaped by the driver.
// Type query: select the columns from the table where the first column is null.
QString csvTypeStatement(const QSqlDriver *driver, const QString &table, const QStringList &columns);
QString csvDeleteStatement(const QSqlDriver *driver, const QString &table);
// Insert of the columns with one "?" per column.
QString csvInsertStatement(const QSqlDriver *driver, const QString &table, const QStringList &columns);

// Converts one field for a column of the given type: an empty field is a null of that type.
// False, with error set to the message, when the text does not fit the type.
bool csvFieldValue(const QString &field, QVariant::Type type, QVariant &value, QString &error);

struct CsvImportResult
{
    bool refused = false; // another import was running: nothing was done
    bool fileOpened = false;
    QString errorText;   // empty when the import went through to the end
    qint64 inserted = 0; // lines inserted
};

// The whole import on the test connection "sqlitecon" (QODBC). The file is read in
// windows-1251 unless it begins with a byte-order mark. lineInserted, when set, is called
// after every inserted line with the count so far. While an import runs (its caller may
// process events in lineInserted) another start is refused: it touches neither the file, the
// connection nor the table.
CsvImportResult importCsv(const QString &fileName, const QString &table, const QString &source,
                          const QString &user, const QString &password,
                          const std::function<void(qint64)> &lineInserted);
