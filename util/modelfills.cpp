/*
 * Fills QStandardItemModels from query rows. Each public fill clears the model, then builds or
 * takes a statement. Most of them hand it to runAndFill, which runs it through QActFirst, appends
 * one item per row through appendRows and appendItem, and finishes the query. Table and column
 * names pass through sqlName before they enter the statement text. fillModelAndList and
 * fillModelFromTable walk the rows themselves, because their data is a row counter or a column
 * found by name.
 */
#include "modelfills.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVariant>

#include "sqlexec.h"

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// A letter or '_', then letters, digits or '_'; parts joined by '.' (a schema before the name).
bool isPlainIdentifier(const QString &name)
{
    // partStart is true at the beginning and after each '.', so a leading, trailing or doubled dot
    // and a digit opening a part are all rejected: "a..b" fails at the second dot, "1a" at its
    // first character, while "s.t1" passes.
    bool partStart = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('.')) {
            if (partStart)
                return false;
            partStart = true;
        } else if (isAsciiLetter(c) || c == QLatin1Char('_')
                   || (!partStart && c >= QLatin1Char('0') && c <= QLatin1Char('9'))) {
            partStart = false;
        } else {
            return false;
        }
    }
    // An empty name or one ending in '.' leaves partStart true and so counts as not plain, which
    // hands it to the driver for quoting.
    return !partStart;
}

// A plain identifier goes into the statement as written, so that a server that folds unquoted
// names (PostgreSQL) finds it as it would in a hand-written statement; any other name is quoted
// by the query's driver.
QString sqlName(const QSqlQuery &query, const QString &name, QSqlDriver::IdentifierType type)
{
    const QSqlDriver *driver = query.driver();
    // Without a driver the name goes into the statement unchanged, even when it is not plain.
    return driver && !isPlainIdentifier(name) ? driver->escapeIdentifier(name, type) : name;
}

void appendItem(QStandardItemModel *model, const QVariant &text, const QVariant &data)
{
    QStandardItem *item = new QStandardItem(text.toString());
    item->setData(data, Qt::UserRole);
    model->appendRow(item);
}

// Text column `textColumn`, data column `dataColumn` of every row from the current one on.
void appendRows(QSqlQuery &query, QStandardItemModel *model, int textColumn, int dataColumn)
{
    // The walk starts from whatever row is current and stops once next moves past the last row; a
    // query standing on no valid row adds nothing.
    while (query.isValid()) {
        appendItem(model, query.value(textColumn), query.value(dataColumn));
        query.next();
    }
}

// Runs sql (a failure is shown through sqlErrorHook), fills the model from its rows and finishes.
bool runAndFill(QSqlQuery &query, QStandardItemModel *model, const QString &sql, int textColumn,
                int dataColumn)
{
    // A failed statement returns here before any row is read, so the model stays as the caller
    // cleared it.
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    appendRows(query, model, textColumn, dataColumn);
    query.finish();
    return true;
}

} // namespace

bool fillCodeNameModel(QSqlQuery &query, QStandardItemModel *model, const QString &table)
{
    model->clear();
    const QString sql = QStringLiteral("select shifr,nm from ") + sqlName(query, table, QSqlDriver::TableName)
                        + QStringLiteral(" order by nm");
    return runAndFill(query, model, sql, 1, 0);
}

bool fillModelFromQuery(QSqlQuery &query, QStandardItemModel *model, const QString &sql)
{
    model->clear();
    if (sql.isEmpty()) {
        if (!query.isActive())
            return false;
        // The position is saved before first() so that seek can return the query to where the
        // caller left it after the walk.
        const int position = query.at();
        query.first();
        appendRows(query, model, 1, 0);
        query.seek(position);
        return true;
    }
    return runAndFill(query, model, sql, 1, 0);
}

bool fillModelFromFirstColumn(QSqlQuery &query, QStandardItemModel *model, const QString &sql)
{
    model->clear();
    return runAndFill(query, model, sql, 0, 0);
}

bool fillModelAndList(QSqlQuery &query, QStandardItemModel *model, QStringList &secondColumn,
                      const QString &sql)
{
    model->clear();
    secondColumn.clear();
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    while (query.isValid()) {
        // rowCount is read before the item is appended, so the data runs 0, 1, 2… and matches the
        // index of the same row in secondColumn.
        appendItem(model, query.value(0), model->rowCount());
        secondColumn.append(query.value(1).toString());
        query.next();
    }
    query.finish();
    return true;
}

bool fillModelFromTable(QSqlQuery &query, QStandardItemModel *model, const QString &table,
                        const QString &textColumn, const QString &dataColumn)
{
    model->clear();
    // This check comes before any statement is built, so an empty textColumn runs nothing against
    // the database.
    if (textColumn.isEmpty())
        return false;
    const QString sql = QStringLiteral("select * from ") + sqlName(query, table, QSqlDriver::TableName)
                        + QStringLiteral(" order by ") + sqlName(query, textColumn, QSqlDriver::FieldName);
    if (!QActFirst(query, sql, false, false, nullptr))
        return false;
    const QSqlRecord record = query.record();
    const int textIndex = record.indexOf(textColumn);
    // dataIndex is -1 both for an empty dataColumn and for a missing one. The next check rejects
    // the missing case, so below a -1 means row numbers.
    const int dataIndex = dataColumn.isEmpty() ? -1 : record.indexOf(dataColumn);
    if (textIndex < 0 || (!dataColumn.isEmpty() && dataIndex < 0))
        return false;
    while (query.isValid()) {
        const QVariant data = dataIndex < 0 ? QVariant(model->rowCount()) : query.value(dataIndex);
        appendItem(model, query.value(textIndex), data);
        query.next();
    }
    query.finish();
    return true;
}
